# After `cmake --install … --prefix DIR`, the extension lies where the README says
# (DIR/lib/ruby) and works on its own from there.
require "helper"

class TestInstalled < Minitest::Test
  include VelloxTestHelper

  def test_require_from_an_installed_tree
    prefix = File.join(work_dir, "prefix")
    out = tool(ENV.fetch("VELLOX_CMAKE"), "--install", ENV.fetch("VELLOX_BINARY_DIR"), "--prefix", prefix)
    found = Dir.glob(File.join(prefix, "**", "Vellox.#{RbConfig::CONFIG['DLEXT']}"))
    assert_equal [File.join(prefix, "lib", "ruby", "Vellox.#{RbConfig::CONFIG['DLEXT']}")], found, out
    pdf = File.join(work_dir, "installed.pdf")
    script = <<~'RUBY'
      require "Vellox"
      abort "loaded from #{$LOADED_FEATURES.grep(/Vellox/).inspect}" unless $LOADED_FEATURES.grep(/Vellox/).first.start_with?(ARGV[1])
      p = Vellox.new
      p.begin_document(ARGV[0], "")
      p.begin_page_ext(100.0, 100.0, "")
      p.end_page_ext("")
      p.end_document("")
      p.delete
    RUBY
    # only the installed tree on the load path
    env = { "RUBYLIB" => File.join(prefix, "lib", "ruby") }
    out, status = Open3.capture2e(env, RbConfig.ruby, "-e", script, pdf, prefix)
    assert status.success?, out
    assert_qpdf_clean(pdf)
  end
end
