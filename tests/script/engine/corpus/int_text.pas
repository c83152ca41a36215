// import: sysutils
// Integers read from text by the StrToInt family: signs, blanks before the number,
// hexadecimal ($, 0x, x), octal (&) and binary (%) digits, both ends of each width, and
// what a failed read leaves. Decimal texts beyond the Integer range are read only by the
// Int64 routines (fpc 3.2 wraps them into an Integer, Delphi refuses them as we do).
procedure Both(const S: string);
var i: Integer; x: Int64; ok1, ok2: Boolean;
begin
  i := 77; x := 77;
  ok1 := TryStrToInt(S, i); ok2 := TryStrToInt64(S, x);
  WriteLn('[', S, '] ', ok1, ' ', i, ' ', ok2, ' ', x, ' ', StrToIntDef(S, -9), ' ', StrToInt64Def(S, -9));
end;

procedure Wide(const S: string);
var x: Int64; ok: Boolean;
begin
  x := 77;
  ok := TryStrToInt64(S, x);
  WriteLn('[', S, '] ', ok, ' ', x, ' ', StrToInt64Def(S, -9));
end;

procedure Main;
begin
  Both('0x1A'); Both('$1A'); Both('-0x1A'); Both('+12'); Both(' 12'); Both('12 '); Both('&17');
  Both('%101'); Both('$FFFFFFFF'); Both('-2147483648'); Both('0X1a'); Both(''); Both('-');
  Both('$'); Both('1e3'); Both('0x'); Both('-$10'); Both('$-10'); Both('x1A');
  Both('$80000000'); Both('-$80000000'); Both('00012'); Both('+-1'); Both('#12');
  Both('0b101'); Both('1_000'); Both(#9'5');
  Wide('$FFFFFFFFFFFFFFFF'); Wide('2147483648'); Wide('9223372036854775807');
  Wide('9223372036854775808'); Wide('-9223372036854775808'); Wide('$100000000');
  Wide('0x7FFFFFFFFFFFFFFF'); Wide('-0x8000000000000000');
  try
    StrToInt64('0x');
  except
    on E: EConvertError do WriteLn('refused');
  end;
  WriteLn(StrToInt('-$7FFFFFFF'), ' ', StrToInt64('x7fffffffffffffff'));
end;
