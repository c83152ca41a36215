// Number formats case for case: Format, FormatFloat, FloatToStr, FloatToStrF, CurrToStr,
// FormatCurr and the currency type, one numbered line each. FormatTableGen.pas prints the
// same lines with Free Pascal's run-time library; its output is the table.
var
  Line: Integer;

procedure Put(const What, Got: string);
begin
  Line := Line + 1;
  WriteLn(IntToStr(Line) + ' ' + What + ' => [' + Got + ']');
end;

procedure FormatDirectives;
var fmts: array of string; vals: array of Double; i, k: Integer;
begin
  SetLength(fmts, 15);
  fmts[0] := '%f'; fmts[1] := '%.2f'; fmts[2] := '%.0f'; fmts[3] := '%.4f';
  fmts[4] := '%e'; fmts[5] := '%.3e'; fmts[6] := '%g'; fmts[7] := '%.4g';
  fmts[8] := '%n'; fmts[9] := '%.0n'; fmts[10] := '%m'; fmts[11] := '%12.3f|';
  fmts[12] := '%-12.3e|'; fmts[13] := '%.18f'; fmts[14] := '%.1m';
  SetLength(vals, 20);
  vals[0] := 0; vals[1] := 1; vals[2] := -1; vals[3] := 301.255; vals[4] := 1.005; vals[5] := 2.5;
  vals[6] := 0.125; vals[7] := -0.125; vals[8] := 12345.678; vals[9] := 0.000123; vals[10] := 1234567.891;
  vals[11] := 1e15; vals[12] := 1e20; vals[13] := 123456789012345678.0; vals[14] := 1/3; vals[15] := -2/3;
  vals[16] := 1e-10; vals[17] := 99.995; vals[18] := -0.001; vals[19] := 2.675;
  for k := 0 to High(fmts) do
    for i := 0 to High(vals) do
      Put('Format ' + fmts[k] + ' #' + IntToStr(i), Format(fmts[k], [vals[i]]));
end;

procedure Pictures;
var pics: array of string; vals: array of Double; i, k: Integer;
begin
  SetLength(pics, 24);
  pics[0] := '0.00'; pics[1] := '#,##0.00'; pics[2] := '#.##'; pics[3] := '#';
  pics[4] := '0'; pics[5] := '000.000'; pics[6] := '0.###'; pics[7] := '#,##0';
  pics[8] := '0.00E+00'; pics[9] := '0.###E-0'; pics[10] := '#.##E+000'; pics[11] := '0E+0';
  pics[12] := '0.00;(0.00)'; pics[13] := '#,##0.00;-#,##0.00;"zero"'; pics[14] := '0.0;;"nil"'; pics[15] := '"$"#,##0.00';
  pics[16] := '0.00 ''TL'''; pics[17] := 'x0.0y'; pics[18] := ''; pics[19] := ',0.00';
  pics[20] := '0.0e-00'; pics[21] := '#,#.#,#'; pics[22] := '00.00E+00'; pics[23] := '##0.0##';
  SetLength(vals, 14);
  vals[0] := 0; vals[1] := 301.255; vals[2] := -301.255; vals[3] := 1.005; vals[4] := 12345.678;
  vals[5] := -0.001; vals[6] := 1234567.891; vals[7] := 0.5; vals[8] := 1e20; vals[9] := 1e-10;
  vals[10] := 99.995; vals[11] := -1234.5; vals[12] := 0.15; vals[13] := 1e17;
  for k := 0 to High(pics) do
    for i := 0 to High(vals) do
      Put('FormatFloat ' + pics[k] + ' #' + IntToStr(i), FormatFloat(pics[k], vals[i]));
end;

procedure FloatTexts;
var vals: array of Double; i: Integer; tenth: Double;
begin
  tenth := 0.1;
  SetLength(vals, 27);
  vals[0] := 0; vals[1] := 1; vals[2] := -1; vals[3] := 0.1; vals[4] := 1/3; vals[5] := 2/3;
  vals[6] := 1e15; vals[7] := 1e14; vals[8] := 123456789012345; vals[9] := 1e16; vals[10] := 1e-4;
  vals[11] := 1e-5; vals[12] := 0.00012345; vals[13] := 1e-6; vals[14] := 301.255; vals[15] := 100;
  vals[16] := 1e20; vals[17] := -1.5e-7; vals[18] := 999999999999999.5; vals[19] := vals[3] + tenth * 2;
  vals[20] := 1234567890123456789.0; vals[21] := 0.00001234; vals[22] := 1.2345e-5; vals[23] := 12.5;
  vals[24] := 1.005; vals[25] := -0.001; vals[26] := 2.675;
  for i := 0 to High(vals) do begin
    Put('FloatToStr #' + IntToStr(i), FloatToStr(vals[i]));
    Put('ffGeneral 15 #' + IntToStr(i), FloatToStrF(vals[i], ffGeneral, 15, 0));
    Put('ffGeneral 3 #' + IntToStr(i), FloatToStrF(vals[i], ffGeneral, 3, 2));
    Put('ffGeneral 17 #' + IntToStr(i), FloatToStrF(vals[i], ffGeneral, 17, 0));
    Put('ffExponent 6 2 #' + IntToStr(i), FloatToStrF(vals[i], ffExponent, 6, 2));
    Put('ffExponent 15 0 #' + IntToStr(i), FloatToStrF(vals[i], ffExponent, 15, 0));
    Put('ffFixed 15 2 #' + IntToStr(i), FloatToStrF(vals[i], ffFixed, 15, 2));
    Put('ffFixed 4 0 #' + IntToStr(i), FloatToStrF(vals[i], ffFixed, 4, 0));
    Put('ffNumber 15 1 #' + IntToStr(i), FloatToStrF(vals[i], ffNumber, 15, 1));
    Put('ffCurrency 15 2 #' + IntToStr(i), FloatToStrF(vals[i], ffCurrency, 15, 2));
  end;
  Put('FloatToStr 1.5e300', FloatToStr(1.5e300));
  Put('ffExponent 1.5e300', FloatToStrF(1.5e300, ffExponent, 4, 3));
  Put('ffGeneral 0', FloatToStrF(1/3, ffGeneral, 0, 0));
  Put('ffGeneral 1', FloatToStrF(1/3, ffGeneral, 1, 0));
  Put('ffExponent 1 4', FloatToStrF(1.5, ffExponent, 1, 4));
  Put('ffExponent 3 9', FloatToStrF(1.5, ffExponent, 3, 9));
  Put('ffFixed -1', FloatToStrF(1.5, ffFixed, 15, -1));
  Put('ffNumber 3', FloatToStrF(-1234567.125, ffNumber, 15, 3));
  Put('ffCurrency -1', FloatToStrF(-1234.5, ffCurrency, 15, -1));
  Put('ffCurrency 0', FloatToStrF(1234.5, ffCurrency, 15, 0));
end;

procedure Integers;
var i64: Int64; n: Integer; x: Double;
begin
  n := 42;
  Put('%d', Format('%d', [n])); Put('%5d', Format('[%5d]', [n])); Put('%-5d', Format('[%-5d]', [n]));
  Put('%.5d', Format('[%.5d]', [n])); Put('%8.3d', Format('[%8.3d]', [-n])); Put('%-8.3d', Format('[%-8.3d]', [-n]));
  Put('%*d', Format('[%*d]', [6, 12])); Put('%-*d', Format('[%-*d]', [6, 12])); Put('%.*d', Format('[%.*d]', [4, 7]));
  Put('%*.*d', Format('[%*.*d]', [8, 4, -7])); Put('%*.*f', Format('[%*.*f]', [9, 3, 2.5]));
  n := -2147483647 - 1;
  Put('%d min', Format('%d', [n])); Put('%u -1', Format('%u', [-1])); Put('%x -1', Format('%x', [-1]));
  Put('%x 255', Format('%x', [255])); Put('%.4x', Format('%.4x', [255])); Put('%8x', Format('[%8x]', [48879]));
  Put('%-8X', Format('[%-8X]', [48879]));
  i64 := 9000000000;
  Put('%d int64', Format('%d', [i64])); Put('%x int64', Format('%x', [i64])); Put('%u int64', Format('%u', [i64]));
  i64 := -1;
  Put('%x int64 -1', Format('%x', [i64])); Put('%d int64 -1', Format('%d', [i64]));
  Put('%s', Format('%s', ['abc'])); Put('%5s', Format('[%5s]', ['abc'])); Put('%-5s', Format('[%-5s]', ['abc']));
  Put('%.2s', Format('[%.2s]', ['abcdef'])); Put('%6.2s', Format('[%6.2s]', ['abcdef']));
  Put('%1:s %0:s', Format('%1:s %0:s', ['a', 'b'])); Put('%0:s %s %s', Format('%0:s %s %s', ['a', 'b', 'c']));
  Put('%1:s %s %0:s', Format('%1:s %s %0:s', ['a', 'b', 'c'])); Put('%%', Format('100%% %d%%', [5]));
  Put('%d %s %d', Format('%d %s %d', [1, 'two', 3])); Put('%S %D %X', Format('%S|%D|%X', ['q', 5, 255]));
  Put('%-*s', Format('[%-*s]', [4, 'z'])); Put('%3:d %d', Format('%3:d %d', [0, 1, 2, 3, 4]));
  Put('%2:-6s|', Format('[%2:-6s|%0:4d]', [7, 'x', 'yz']));
  x := 301.255;
  Put('invoice', Format('%-10s %6.2f %8.2n %m', ['Kalem', x, 1234.5, 1234.5]));
end;

procedure Errors;
  procedure Try1(const F: string; const Args: array of const);
  begin
    try
      Put('error ' + F, Format(F, Args));
    except
      on E: Exception do Put('error ' + F, E.ClassName);
    end;
  end;
begin
  Try1('%d', ['x']); Try1('%d', [1.5]); Try1('%f', [1]); Try1('%s', [1]); Try1('%d %d', [1]);
  Try1('%5', [1]); Try1('%x', ['a']); Try1('%2:d', [1, 2]); Try1('%e', ['1.5']); Try1('%*d', ['x', 1]);
end;

procedure Readings;
  procedure Read1(const S: string);
  var d: Double;
  begin
    if TryStrToFloat(S, d) then
      Put('TryStrToFloat [' + S + ']', 'True ' + FloatToStr(d))
    else
      Put('TryStrToFloat [' + S + ']', 'False');
  end;
begin
  Read1('1.5'); Read1('1,5'); Read1(' 2.5 '); Read1(' 2,5 '); Read1('1e3'); Read1('-1,25E-2'); Read1('-1.25E-2');
  Read1('1.234,5'); Read1('1,234.5'); Read1('abc'); Read1(''); Read1('12'); Read1('+7'); Read1('.5'); Read1(',5');
  Read1('5.'); Read1('1e'); Read1('$10');
  Put('StrToFloat of FloatToStr', FloatToStr(StrToFloat(FloatToStr(1234.5678))));
  Put('StrToFloat of Format', FloatToStr(StrToFloat(Format('%.3f', [-0.125]))));
end;

procedure Currencies;
var c, d: Currency; x: Double;
begin
  c := 1.00005; Put('literal 1.00005', CurrToStr(c));
  c := 1.00015; Put('literal 1.00015', CurrToStr(c));
  c := 1.00025; Put('literal 1.00025', CurrToStr(c));
  c := -1.00005; Put('literal -1.00005', CurrToStr(c));
  c := 0.00005; Put('literal 0.00005', CurrToStr(c));
  x := 1.00005; c := x; Put('double 1.00005', CurrToStr(c));
  x := 2.00025; c := x; Put('double 2.00025', CurrToStr(c));
  x := 0.00005; c := x; Put('double 0.00005', CurrToStr(c));
  x := 0.00015; c := x; Put('double 0.00015', CurrToStr(c));
  x := -0.00025; c := x; Put('double -0.00025', CurrToStr(c));
  c := 922337203685477.5807; Put('largest literal', CurrToStr(c));
  c := -922337203685477.5807; Put('smallest literal', CurrToStr(c));
  Put('MaxCurrency', CurrToStr(MaxCurrency));
  c := 12.3456; d := 3; Put('c/3', CurrToStr(c / d)); Put('c*c', CurrToStr(c * c));
  c := 0.5; Put('0.5', CurrToStr(c)); c := 0; Put('0', CurrToStr(c));
  c := 1234567.891; Put('CurrToStr 1234567.891', CurrToStr(c));
  Put('Format %m cur', Format('%m', [c])); Put('Format %f cur', Format('%f', [c])); Put('Format %.4f cur', Format('%.4f', [c]));
  Put('Format %g cur', Format('%g', [c])); Put('Format %e cur', Format('%e', [c])); Put('Format %.1n cur', Format('%.1n', [c]));
  Put('CurrToStrF ffFixed 2', CurrToStrF(c, ffFixed, 2)); Put('CurrToStrF ffNumber 3', CurrToStrF(c, ffNumber, 3));
  Put('CurrToStrF ffCurrency', CurrToStrF(-c, ffCurrency, 2)); Put('CurrToStrF ffExponent', CurrToStrF(c, ffExponent, 2));
  c := -0.0001; Put('CurrToStr -0.0001', CurrToStr(c)); Put('%m -0.0001', Format('%m', [c]));
  Put('%m -1234.5', Format('%m', [-1234.5])); Put('%.0m', Format('%.0m', [1234.5])); Put('%.3m', Format('%.3m', [-0.5]));
  c := 1e14; Put('1e14', CurrToStr(c));
  c := 12.34; c := c * 3; Put('12.34*3', CurrToStr(c));
  c := 10; c := c / 3; Put('10/3', CurrToStr(c)); c := c * 3; Put('10/3*3', CurrToStr(c));
  c := 2; c := c / 3; Put('2/3', CurrToStr(c));
  c := 0.00015; c := c / 2; Put('0.00015/2', CurrToStr(c));
  c := 0.00025; c := c / 2; Put('0.00025/2', CurrToStr(c));
  c := 1.5; c := c * 0.0001; Put('1.5*0.0001', CurrToStr(c));
  c := 2.5; c := c * 0.0001; Put('2.5*0.0001', CurrToStr(c));
  c := 0.1; d := 0.2; Put('0.1+0.2', CurrToStr(c + d));
  c := 100; d := 0.18; Put('100*0.18', CurrToStr(c * d));
  Put('FormatCurr 1234.565', FormatCurr('#,##0.00', 1234.565));
  c := 301.255; Put('FormatCurr 301.255', FormatCurr('0.00', c));
  Put('FormatCurr zero section', FormatCurr('0.00;-0.00;"-"', 0));
end;

procedure Main;
begin
  Line := 0;
  FormatDirectives;
  Pictures;
  FloatTexts;
  Integers;
  Errors;
  Readings;
  Currencies;
end;
