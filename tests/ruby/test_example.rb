# examples/hello.rb writes its PDF where it runs.
require "helper"

class TestExample < Minitest::Test
  include VelloxTestHelper

  def test_hello_writes_a_page_of_text
    hello = File.join(ENV.fetch("VELLOX_SOURCE_DIR"), "examples", "hello.rb")
    out, status = Open3.capture2e(RbConfig.ruby, hello, chdir: work_dir)
    assert status.success?, out
    pdf = File.join(work_dir, "hello.pdf")
    assert_qpdf_clean(pdf)
    assert_includes pdftotext(pdf), "Hello from Ruby"
  end
end
