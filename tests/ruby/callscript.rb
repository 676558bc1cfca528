# Runs a call script through the Ruby methods: the other half of the comparison with the C
# runner (callscript.c), which describes the script's lines.
require "Vellox"

def read_text(src, vars)
  out = "".b
  i = 1
  while src[i] != '"'
    raise "unterminated text" if i >= src.size
    if src[i] == "\\"
      i += 1
      case src[i]
      when "n" then out << "\n"
      when "0" then out << "\0"
      when "x" then out << src[i + 1, 2].hex.chr; i += 2
      else out << src[i]
      end
      i += 1
    elsif src[i, 2] == "${"
      close = src.index("}", i)
      out << vars.fetch(src[i + 2...close]).to_s
      i = close + 1
    else
      out << src[i]
      i += 1
    end
  end
  [out, src[(i + 1)..]]
end

p = Vellox.new
vars = {}
File.foreach(ARGV.fetch(0), mode: "rb") do |line|
  s = line.strip
  next if s.empty? || s.start_with?("#")
  target = nil
  if s =~ /\A\$(\w+)\s*=\s*/
    target = $1
    s = $'
  end
  method = s[/\A\w+/]
  s = s[method.size..]
  print = method == "print"
  if print
    s = s.lstrip
    method = s[/\A\w+/]
    s = s[method.size..]
  end
  args = []
  loop do
    s = s.lstrip
    break if s.empty?
    if s.start_with?('"')
      text, s = read_text(s, vars)
      args << text
    elsif s =~ /\A\$(\w+)/
      args << vars.fetch($1)
      s = $'
    elsif s =~ /\A-?\d+\.\d*/
      args << $&.to_f
      s = $'
    elsif s =~ /\A-?\d+/
      args << $&.to_i
      s = $'
    else
      raise "bad argument: #{s}"
    end
  end
  result = p.send(method, *args)
  vars[target] = result.is_a?(Float) ? result.to_i : result if target
  next unless print
  case result
  when Integer then puts result
  when Float then puts format("%.6g", result)
  when nil then puts "nil"
  else $stdout.write(result, "\n")
  end
end
p.delete
