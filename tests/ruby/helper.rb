# What the Ruby tests share: the extension, a directory of each test's own and the
# independent checks of the PDFs they write.
require "minitest/autorun"
require "fileutils"
require "open3"
require "tmpdir"
require "Vellox"

module VelloxTestHelper
  # A fresh directory below the suite's temporary directory, removed after the test.
  def work_dir
    @work_dir ||= begin
      base = ENV.fetch("VELLOX_TEST_TMP", Dir.tmpdir)
      FileUtils.mkdir_p(base)
      Dir.mktmpdir("ruby-#{name}-", base)
    end
  end

  def teardown
    FileUtils.rm_rf(@work_dir) if @work_dir
    super
  end

  # Runs an outside program and returns its output; the sanitizer runtimes that a sanitized
  # build preloads into the interpreter stay out of it.
  def tool(*command)
    out, status = Open3.capture2e({ "LD_PRELOAD" => nil }, *command)
    assert status.success?, "#{command.join(' ')}:\n#{out}"
    out
  end

  def assert_qpdf_clean(path)
    tool("qpdf", "--check", path)
  end

  def pdftotext(path)
    tool("pdftotext", "-q", path, "-")
  end
end
