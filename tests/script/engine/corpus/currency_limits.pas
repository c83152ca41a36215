// The currency type is a count of ten-thousandths in 64 bits: literals are taken as
// written and rounded half to even at the fourth decimal, the extremes are exact, and a
// result past them raises EOverflow instead of wrapping (fpc wraps: hence the .expected).
procedure Main;
var c, d: Currency; i: Int64; x: Double;
begin
  c := 922337203685477.5807;
  WriteLn(Format('%.4f', [c]));
  c := -922337203685477.5807;
  WriteLn(Format('%.4f', [c]));
  c := 1.00005; WriteLn(Format('%.4f', [c]));
  c := 1.00015; WriteLn(Format('%.4f', [c]));
  c := -2.00025; WriteLn(Format('%.4f', [c]));
  c := 900000000000000; d := 100000000000000;
  try c := c + d; WriteLn('sum ', Format('%.4f', [c])); except on E: Exception do WriteLn('sum ', E.ClassName, ': ', E.Message); end;
  c := -900000000000000;
  try c := c - d; WriteLn('difference ', Format('%.4f', [c])); except on E: Exception do WriteLn('difference ', E.ClassName); end;
  c := 4000000000;
  try c := c * c; WriteLn('product ', Format('%.4f', [c])); except on E: Exception do WriteLn('product ', E.ClassName); end;
  c := 900000000000000; d := 0.5;
  try c := c / d; WriteLn('quotient ', Format('%.4f', [c])); except on E: Exception do WriteLn('quotient ', E.ClassName); end;
  i := 1000000000000000;
  try c := i; WriteLn('from Int64 ', Format('%.4f', [c])); except on E: Exception do WriteLn('from Int64 ', E.ClassName); end;
  x := 1e300;
  try c := x; WriteLn('from Double ', Format('%.4f', [c])); except on E: Exception do WriteLn('from Double ', E.ClassName); end;
  c := 900000000000000; d := 22337203685477.5807;
  c := c + d;
  WriteLn('up to the largest ', Format('%.4f', [c]));
  c := 0.0003; d := 0.5;
  Write('half of 0.0003 ', Format('%.4f', [c * d]));
  c := 0.0005;
  WriteLn(', half of 0.0005 ', Format('%.4f', [c * d]));
  // a rate literal beside a currency is not made a currency first (fpc: 646.0000), a
  // Single literal is taken as written (fpc: 15250.7504), and beside a Double the product
  // keeps every digit of a large amount
  c := 85000; d := c * 0.00759;
  WriteLn('rate literal ', Format('%.4f', [d]));
  c := 15250.75;
  WriteLn('single literal ', Format('%.4f', [c]));
  c := 90000000000000.1234; x := 1; d := c * x;
  WriteLn('beside a Double ', Format('%.4f', [d]), ' ', d = c);
end;
