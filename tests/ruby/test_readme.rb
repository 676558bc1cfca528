# The Ruby program of the README's "First document" section, run exactly as the README
# prints it (`ruby -I build/release/ruby first.rb`) from a directory laid out like the top
# of the tree, where build/release is this build.
require "helper"
require "json"

class TestReadme < Minitest::Test
  include VelloxTestHelper

  def test_first_document_runs_as_printed
    readme = File.read(File.join(ENV.fetch("VELLOX_SOURCE_DIR"), "README.md"), encoding: "UTF-8")
    section = readme[/^## First document\n.*?(?=^## )/m]
    refute_nil section, "no First document section"
    program = section[/^```ruby\n(.*?)^```$/m, 1]
    refute_nil program, "no Ruby program"
    command = section[/`(ruby -I build\/release\/ruby first\.rb)`/, 1]
    refute_nil command, "no command line for first.rb"

    FileUtils.mkdir_p(File.join(work_dir, "build"))
    File.symlink(ENV.fetch("VELLOX_BINARY_DIR"), File.join(work_dir, "build", "release"))
    File.write(File.join(work_dir, "first.rb"), program)
    # only what the command line names is on the load path
    out, status = Open3.capture2e({ "RUBYLIB" => nil }, command, chdir: work_dir)
    assert status.success?, out
    pdf = File.join(work_dir, "first-ruby.pdf")
    assert_qpdf_clean(pdf)
    text = pdftotext(pdf)
    assert_includes text, "Grüße aus Vellox"
    assert_includes text, "Café, naïve, Ærø: every text here is UTF-8."
    # the hypertexts read back as the UTF-8 the program gave
    info = tool("pdfinfo", "-enc", "UTF-8", pdf).force_encoding("UTF-8")
    assert_equal "Grüße: first document", info[/^Title:\s*(.*)$/, 1]
    doc = JSON.parse(tool("qpdf", "--json", "--json-key=outlines", "--json-key=acroform", pdf))
    assert_equal ["Grüße aus Vellox"], doc["outlines"].map { |o| o["title"] }
    fields = doc["acroform"]["fields"].map { |f| [f["fullname"], f["alternativename"], f["value"]] }
    assert_equal [["greeting", "Ihr Gruß", "u:Grüß Gott"]], fields
  end
end
