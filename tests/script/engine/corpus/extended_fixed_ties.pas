// import: sysutils
// An Extended written with a fixed number of decimals rounds as the run-time library
// rounds it: from its first 21 digits, halves up, and a 4 followed by nines up to a
// second-last digit of 8 or 9 up as well; so 2.675 (2.67499...996 in 80 bits) gives 2.68
// with two decimals while 0.0005 (0.000499...979) gives 0.000 with three. Format,
// FloatToStrF, Str and Write alike; FormatFloat keeps its own rounding (0.001).
const
  V: array[0..17] of Extended = (0.0005, 0.0006, 0.0009, 0.00051, 0.00095, 0.00049, 0.005, 0.0051,
    0.006, 0.5, 0.6, 0.0015, 0.0025, 1.0005, 0.00005, 0.00099999, 0.0004999, 0.000500001);

procedure Main;
var X: Extended; D: Double; i, k: Integer; s: string;
begin
  for i := 0 to High(V) do begin
    X := V[i]; D := X;
    WriteLn(Format('%.3f %.2f %.0f %.1f | %.3f %.2f %.0f', [X, X, X, X, D, D, D]), ' ',
      FloatToStrF(X, ffFixed, 15, 3), ' ', FloatToStrF(X, ffFixed, 15, 2), ' ', X:0:3, ' ', X:0:2, ' ',
      FloatToStrF(X, ffNumber, 15, 3), ' ', FormatFloat('0.000', X));
  end;
  // a 5 at the first dropped place, ten-thousandths to hundred-trillionths
  for k := 1 to 14 do begin
    s := '';
    for i := 1 to 9 do
      s := s + ' ' + Format('%.*f', [k - 1, StrToFloat(IntToStr(i) + 'E-' + IntToStr(k))]);
    WriteLn(k, s);
  end;
  // amounts and rates of every kind, with up to five decimals
  for i := 1 to 360 do
    for k := 0 to 5 do begin
      case i mod 8 of
      0: X := i / 7;
      1: X := i * 1.005;
      2: X := i * 0.0005 + 0.0001 * k;
      3: X := (i + 0.675) / 100;
      4: X := 1 / (i * 3);
      5: X := i * 12.345 / 1000;
      6: X := StrToFloat(IntToStr(i) + '5E-' + IntToStr(k + 2));
      else X := -i * 2.675 / 10;
      end;
      D := X;
      Str(X:0:k, s);
      WriteLn(i, ' ', k, ' ', Format('%.*f|%.*f', [k, X, k, D]), '|', FloatToStrF(X, ffFixed, 18, k), '|',
        FloatToStrF(X, ffNumber, 18, k), '|', s, '|', X:0:k, '|', D:0:k);
    end;
end;
