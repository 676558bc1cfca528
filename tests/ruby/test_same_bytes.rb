# One call script run through the C API and through the Ruby methods: with the document ID
# and dates fixed, both must write the same bytes and print the same lines.
require "helper"

class TestSameBytes < Minitest::Test
  include VelloxTestHelper

  SCRIPT = File.join(__dir__, "scenario.calls")

  def run_in(dir, *command)
    FileUtils.mkdir_p(dir)
    env = { "VAZADURODUDA" => "1" }
    out, err, status = Open3.capture3(env, *command, chdir: dir)
    assert status.success?, "#{command.join(' ')} failed:\n#{out}#{err}"
    out
  end

  def test_c_and_ruby_write_the_same_documents
    c_dir = File.join(work_dir, "c")
    ruby_dir = File.join(work_dir, "ruby")
    c_out = run_in(c_dir, ENV.fetch("VELLOX_CALLSCRIPT"), SCRIPT)
    ruby_out = run_in(ruby_dir, RbConfig.ruby, File.join(__dir__, "callscript.rb"), SCRIPT)
    assert_equal c_out, ruby_out
    # what the script printed: the fitting results and the answers about the imported document
    lines = c_out.lines(chomp: true)
    assert_equal ["27.57", "_stop", "4", "_stop", "Source of the import", "300", "1"], lines
    %w[source.pdf out.pdf].each do |name|
      c_pdf = File.binread(File.join(c_dir, name))
      ruby_pdf = File.binread(File.join(ruby_dir, name))
      assert_operator c_pdf.bytesize, :>, 1000
      first = (0...c_pdf.bytesize).find { |i| c_pdf.getbyte(i) != ruby_pdf.getbyte(i) }
      assert c_pdf == ruby_pdf, "#{name} differs from byte #{first.inspect} on"
      assert_qpdf_clean(File.join(ruby_dir, name))
    end
    out = File.join(ruby_dir, "out.pdf")
    text = pdftotext(out)
    ["Grüße, Ελληνικά, Кириллица", "Fitted into a box", "A textflow", "Pencil", "1.20",
     "An imported page"].each { |t| assert_includes text, t }
    fonts = tool("pdffonts", out)
    assert_match(/[A-Z]{6}\+DejaVuSans\s+CID TrueType\s+Identity-H\s+yes\s+yes/, fonts)
    images = tool("pdfimages", "-list", out)
    assert_match(/^\s*1\s+0\s+image\s+2\s+2\s+rgb\s+3\s+8/, images)
    fields = tool("pdfinfo", out)
    assert_match(/Form:\s+AcroForm/, fields)
  end
end
