# Writes hello.pdf in the current directory: one page of text from Ruby.
#   ruby -I build/release/ruby examples/hello.rb   (after scripts/examples)
require "Vellox"

p = Vellox.new
begin
  p.set_option("errorpolicy=exception textformat=utf8")
  p.begin_document("hello.pdf", "")
  p.set_info("Creator", "hello.rb")
  p.set_info("Title", "Hello from Ruby")
  p.begin_page_ext(595.0, 842.0, "")
  font = p.load_font("Helvetica-Bold", "unicode", "")
  p.setfont(font, 24.0)
  p.fit_textline("Hello from Ruby", 50.0, 700.0, "")
  p.setfont(font, 12.0)
  p.fit_textline("Vellox #{p.get_parameter('version', 0.0)}", 50.0, 670.0, "")
  p.end_page_ext("")
  p.end_document("")
rescue VelloxException => e
  warn "hello.rb: #{e.message}"
  exit 1
ensure
  p.delete
end
