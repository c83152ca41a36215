// import: sysutils
// A float result past the largest value of its type raises EOverflow, where it is
// computed and where it is stored into a narrower type: a Double times ten, an Extended
// stored in a Double or a Single, a Double stored in a Single, text read into a Double,
// Power. A result below the smallest is zero without a word, and invalid operations keep
// their own class.
procedure Row(n: Integer);
var D: Double; S: Single; X: Extended; b: Boolean;
  r: record s: Single; d: Double; end;
  a: array[0..1] of Single;
begin
  try
    case n of
    1: begin D := 1e308; D := D * 10; WriteLn(D); end;
    2: begin X := 1e4000; D := X; WriteLn(D); end;
    3: begin D := 1e39; S := D; WriteLn(S); end;
    4: begin X := 1e4000; X := X * 1e4000; WriteLn(X); end;
    5: begin D := StrToFloat('1e400'); WriteLn(D); end;
    6: begin D := Power(10, 400); WriteLn(D); end;
    7: begin X := Power(10.0, 5000); WriteLn(X); end;
    8: begin D := 1e308; D := D + D; WriteLn(D); end;
    9: begin S := 1e38; S := S * 10; WriteLn(S); end;
    10: begin D := 1e-300; D := 1e300 / D; WriteLn(D); end;
    11: begin D := 1e200; D := Sqr(D); WriteLn(D); end;
    12: begin X := 1e4000; S := X; WriteLn(S); end;
    13: begin D := 1e308; D := D - D * 10; WriteLn(D); end;
    14: begin X := 1e4000; r.d := X; WriteLn(r.d); end;
    15: begin D := 1e39; r.s := D; WriteLn(r.s); end;
    16: begin D := 1e39; a[1] := D; WriteLn(a[1]); end;
    17: begin X := 1e3000; D := X * 1e-2900; WriteLn(D); end;
    18: begin X := 1e4000; X := X * 10; WriteLn(X > 1e4000); end;
    19: begin D := 1e308; D := D * 1.5; WriteLn(D); end;
    20: begin b := TryStrToFloat('1e400', D); WriteLn(b); end;
    21: begin b := TryStrToFloat('1e40', S); WriteLn(b, ' ', S); end;
    22: begin b := TryStrToFloat('1e400', X); WriteLn(b, ' ', X); end;
    23: begin D := 1e39; WriteLn(Round(D)); end;
    24: begin D := 1.7e308; WriteLn(D * 1.05 > 0); end;
    // below the smallest value (last: the run time's sticky underflow flag would give a
    // later division by zero another class there)
    25: begin D := 1e300; D := D * 1e-300 * 1e-300 * 1e-300; WriteLn(D); end;
    26: begin D := StrToFloat('1e-400'); WriteLn(D); end;
    27: begin X := 1e-4000; X := X * 1e-4000; WriteLn(X); end;
    end;
  except
    on E: Exception do WriteLn(n, ' ', E.ClassName);
  end;
end;

procedure Main;
var n: Integer;
begin
  for n := 1 to 27 do Row(n);
end;
