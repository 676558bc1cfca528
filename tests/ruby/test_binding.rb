# The Ruby face of the library: exceptions and the error state, argument and result
# conversions, and the life of a Vellox object under the collector.
require "helper"

ENV["VAZADURODUDA"] = "1"

class TestBinding < Minitest::Test
  include VelloxTestHelper

  def setup
    @p = Vellox.new("any", 1, nil)
    # texts given with their length are UTF-16 for Unicode fonts unless told otherwise
    @p.set_option("textformat=utf8")
  end

  def test_a_library_error_raises_and_leaves_the_object_in_the_error_state
    e = assert_raises(VelloxException) { @p.begin_page_ext(100.0, 100.0, "") }
    assert_kind_of StandardError, e
    assert_kind_of Integer, e.get_errnum
    refute_equal 0, e.get_errnum
    assert_equal "begin_page_ext", e.get_apiname
    assert_equal "[#{e.get_errnum}] begin_page_ext: #{e.get_errmsg}", e.message
    # refused calls return their failure values without raising; the error stays readable
    assert_equal(-1, @p.load_font("Helvetica", "unicode", ""))
    assert_same @p, @p.set_option("compress=9")
    assert_equal e.get_errnum, @p.get_errnum
    assert_equal e.get_errmsg, @p.get_errmsg
    assert_equal "begin_page_ext", @p.get_apiname
  end

  def test_load_font_errors_name_the_method_and_cap_the_message
    # both names go into the message, which makes it longer than the 512 bytes it keeps
    e = assert_raises(VelloxException) do
      @p.load_font("f" * 400, "e" * 400, "errorpolicy=exception")
    end
    assert_equal "load_font", e.get_apiname
    assert_equal "load_font", @p.get_apiname
    assert_operator e.get_errmsg.bytesize, :>, 512
    assert_match(/\(max\. 128 characters\)\z/, e.get_errmsg)
    assert_equal "[#{e.get_errnum}] load_font: #{e.get_errmsg[0, 512]}", e.message
    assert_equal(-1, @p.load_font("Helvetica", "unicode", ""))
    assert_equal e.get_errnum, @p.get_errnum
    # refused calls leave lengths alone or report none
    assert_nil @p.utf16_to_utf8("A\0")
    assert_equal "", @p.get_buffer
  end

  def test_exceptions_not_from_the_library_carry_no_error_values
    @p.delete
    e = assert_raises(VelloxException) { @p.get_errnum }
    assert_match(/deleted/, e.message)
    assert_nil e.get_errnum
    assert_nil e.get_apiname
    assert_nil e.get_errmsg
  end

  # Called where the library refuses it (object scope, or dummy arguments), each method's
  # error names the call it reached: a row that calls another function shows here.
  def test_every_method_reaches_the_call_of_its_name
    table = File.join(ENV.fetch("VELLOX_SOURCE_DIR"), "src", "ruby", "vellox_methods.def")
    rows = File.read(table).scan(/^M\((\w+), \d+, "(\w*)"/)
    refute_empty rows
    dummy = { "i" => 0, "f" => 1.0, "s" => "", "t" => "x", "x" => 0, "v" => "" }
    rows.each do |name, kinds|
      p = Vellox.new
      begin
        p.send(name, *kinds.chars.map { |k| dummy.fetch(k) })
      rescue VelloxException => e
        assert_equal name, e.get_apiname, e.message
      ensure
        p.delete
      end
    end
  end

  def test_conversion_failures_raise_before_the_library_is_called
    assert_raises(RangeError) { @p.setlinecap(2**40) }
    assert_raises(RangeError) { @p.setfont(-2**31 - 1, 10.0) }
    assert_raises(TypeError) { @p.set_option(nil) }
    assert_raises(TypeError) { @p.rect(1, 2, "three", 4) }
    assert_raises(ArgumentError) { @p.rect(1, 2) }
    assert_equal 0, @p.get_errnum
    assert_equal 1, @p.begin_document("", "")
  end

  def test_texts_read_to_their_end_refuse_nul_bytes
    e = assert_raises(ArgumentError) { @p.set_option("compress=9\0 nosuchoption") }
    assert_match(/null byte/, e.message)
    assert_equal 0, @p.get_errnum
  end

  # a text read to its first NUL byte must hold its characters as single bytes or UTF-8: in
  # UTF-16 or UTF-32 the call would see "H" for "Helvetica"
  def test_texts_read_to_their_end_refuse_wide_encodings_and_name_the_argument
    [
      ["UTF-16LE, first argument", -> { @p.load_font("Helvetica".encode("UTF-16LE"), "unicode", "") },
       "argument 1 of load_font: text in UTF-16LE"],
      ["UTF-16BE, second argument", -> { @p.load_font("Helvetica", "unicode".encode("UTF-16BE"), "") },
       "argument 2 of load_font: text in UTF-16BE"],
      ["UTF-32LE option list", -> { @p.load_font("Helvetica", "unicode", "".encode("UTF-32LE")) },
       "argument 3 of load_font: text in UTF-32LE"],
      ["UTF-16 with its BOM", -> { @p.set_option("compress=9".encode("UTF-16")) },
       "argument 1 of set_option: text in UTF-16"],
      ["an option list of a virtual file", -> { @p.create_lorv("v", "data", "x".encode("UTF-16LE")) },
       "argument 3 of create_lorv: text in UTF-16LE"],
      ["a NUL byte, named", -> { @p.begin_document("", "a\0b") },
       "argument 2 of begin_document: string contains null byte"],
    ].each do |what, call, message|
      e = assert_raises(ArgumentError, what) { call.call }
      assert_equal message, e.message[0, message.size], what
      assert_equal 0, @p.get_errnum, what
    end
    # 8-bit and UTF-8 texts pass, and a text with its length keeps its bytes whatever its
    # encoding says
    assert_equal 0, @p.load_font("Helvetica".encode("ISO-8859-1"), "unicode", "")
    assert_equal 1, @p.load_font("Helvetica-Bold", "unicode".encode("UTF-8"), "")
    assert_equal "AB", @p.utf16_to_utf8("AB".encode("UTF-16LE"))
  end

  def test_texts_with_a_length_pass_nul_bytes
    utf16 = "A\0\0\0B\0".b
    assert_equal "A\0B".b, @p.utf16_to_utf8(utf16)
    # the empty text is the empty text
    assert_equal "".b, @p.utf16_to_utf8("")
    out = @p.convert_to_unicode("utf16le", "a\0\xe9\0".b, "outputformat=utf8 bom=none")
    assert_equal "a\xc3\xa9".b, out
  end

  def test_buffers_hold_exactly_the_returned_bytes
    assert_equal "\xff\xfea\0\xe9\0".b, @p.utf8_to_utf16("a\xc3\xa9", "utf16le")
    file = File.join(work_dir, "file.pdf")
    [file, ""].each do |name|
      @p.begin_document(name, "")
      @p.begin_page_ext(200.0, 200.0, "")
      font = @p.load_font("Helvetica", "unicode", "")
      assert_equal 0, font, "handles count from 0"
      @p.setfont(font, 12.0)
      @p.show_xy("memory and file", 20.0, 100.0)
      @p.end_page_ext("")
      @p.end_document("")
    end
    buffer = @p.get_buffer
    assert_equal File.binread(file), buffer
    assert_includes buffer, "\0"
    assert_qpdf_clean(file)
  end

  def test_paths_of_object_queries_take_percent_signs_literally
    src = File.join(work_dir, "percent.pdf")
    @p.begin_document(src, "")
    @p.set_info("Ti%dtle", "literal percent")
    @p.begin_page_ext(100.0, 100.0, "")
    @p.end_page_ext("")
    @p.end_document("")
    assert_qpdf_clean(src)
    doc = @p.open_wex_document(src, "")
    assert_equal "literal percent", @p.korb_get_string(doc, "/Info/Ti%dtle")
    assert_equal 100.0, @p.korb_get_number(doc, "pages[0]/width")
    assert_equal 1.0, @p.korb_get_number(doc, "length:pages")
    @p.close_wex_document(doc)
  end

  def test_the_binding_name_is_set_once
    assert_equal "Ruby", @p.get_parameter("binding", 0.0)
    @p.set_parameter("binding", "Perl")
    assert_equal "Ruby", @p.get_parameter("binding", 0.0)
  end

  def test_delete_twice_then_collect
    @p.delete
    assert_same @p, @p.delete
    @p = nil
    GC.start
    assert_raises(VelloxException) { Vellox.new.tap(&:delete).save }
  end

  def test_copies_are_refused
    assert_raises(NoMethodError, TypeError) { @p.dup }
    assert_raises(NoMethodError, TypeError) { @p.clone }
    assert_equal 1, @p.begin_document("", "")
  end

  def test_calls_survive_a_moving_and_stressed_collector
    out = File.join(work_dir, "stress.pdf")
    words = %w[alpha beta gamma delta epsilon]
    GC.compact if GC.respond_to?(:compact)
    begin
      GC.stress = true
      @p.begin_document(out.dup << "", "")
      @p.begin_page_ext(300.0, 300.0, "")
      font = @p.load_font(+"Helvetica", "unicode", "")
      @p.setfont(font, 10.0)
      words.each_with_index do |w, i|
        # fresh substrings: their bytes live only as long as the collector keeps them
        @p.show_xy((w * 3)[1..-2], 10.0, 280.0 - 20 * i)
        @p.set_text_option("wordspacing=#{i}"[0..])
      end
      tf = @p.create_textflow(words.join(" ") * 4, "fontname=Helvetica encoding=unicode fontsize=9")
      @p.fit_textflow(tf, 10.0, 10.0, 290.0, 150.0, "")
      @p.delete_textflow(tf)
    ensure
      GC.stress = false
    end
    GC.compact if GC.respond_to?(:compact)
    @p.end_page_ext("")
    @p.end_document("")
    assert_qpdf_clean(out)
    text = pdftotext(out)
    words.each { |w| assert_includes text, (w * 3)[1..-2] }
    assert_includes text, "gamma delta"
  end
end
