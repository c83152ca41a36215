// Integer arithmetic of every width: Inc and Dec with steps of any width, named,
// typed and computed constants beyond 32 bits, Cardinal mixed with Integer, Int64
// at its limits; values wrap as the types do. (Two Integer operands are computed in
// 32 bits, as Delphi does, where fpc on a 64-bit target widens them; no row here
// depends on that.)
const
  Big = 5000000000;
  BigNeg = -5000000000;
  MaxI = 2147483647;
  Sum32 = MaxI + 1;
  Prod = 100000 * 100000;
  TypedBig: Int64 = 5000000000;
  TypedCard: Cardinal = 4000000000;
  CardHigh = High(Cardinal);
  Shifted = Int64(1) shl 40;
  MinI = -MaxI - 1;
  DivC = Big div 3;
  ModC = Big mod 7;
  AndC = Big and $FFFFFFFF;
  NotC = not 0;
  HexBig = $FFFFFFFFFF;
  Hex32 = $FFFFFFFF;
  Cents = 12345678901 * 100;

procedure Show(const Name: string; v: Int64);
begin
  WriteLn(Name + ' = ' + IntToStr(v));
end;

procedure Main;
var x, y: Int64; i, j: Integer; c, d: Cardinal; w: Word; b: Byte; sb: ShortInt;
begin
  Show('Sum32', Sum32); Show('Prod', Prod); Show('CardHigh', CardHigh); Show('Shifted', Shifted);
  Show('MinI', MinI); Show('DivC', DivC); Show('ModC', ModC); Show('AndC', AndC); Show('NotC', NotC);
  Show('HexBig', HexBig); Show('Hex32', Hex32); Show('Cents', Cents); Show('TypedBig', TypedBig);
  Show('TypedCard', TypedCard); Show('BigNeg', BigNeg);
  x := 0; Inc(x, 5000000000); Show('inc literal', x);
  Inc(x, Big); Show('inc named', x);
  Dec(x, Big); Show('dec named', x);
  Dec(x, 5000000000); Show('dec literal', x);
  Inc(x, BigNeg); Show('inc negative', x);
  Inc(x, TypedBig); Show('inc typed', x);
  Inc(x, Prod); Show('inc product', x);
  Inc(x, Sum32); Show('inc sum', x);
  x := 0; Inc(x, 2147483648); Show('inc 2^31', x);
  x := 0; Dec(x, 2147483648); Show('dec 2^31', x);
  x := 0; Dec(x, -2147483648); Show('dec -2^31', x);
  x := 0; Inc(x, MaxI + 1); Show('inc expr', x);
  x := 0; Inc(x, 4294967296 * 3); Show('inc 3*2^32', x);
  x := 0; Inc(x, Big * 2 - 1); Show('inc big expr', x);
  x := 0; Inc(x, TypedCard); Show('inc card const', x);
  x := High(Int64); Inc(x); Show('int64 high + 1', x);
  x := Low(Int64); Dec(x); Show('int64 low - 1', x);
  x := High(Int64) - 10; Inc(x, 20); Show('int64 high + 10', x);
  c := 0; Dec(c); Show('card 0 - 1', c);
  c := 10; Inc(c, 4294967295); Show('card + high', c);
  c := 1; Inc(c, TypedCard); Show('card + typed', c);
  c := 4000000000; Dec(c, 4000000001); Show('card - more', c);
  w := 65535; Inc(w, 10); Show('word wrap', w);
  b := 250; Inc(b, 10); Show('byte wrap', b);
  sb := 120; Inc(sb, 10); Show('shortint wrap', sb);
  i := MaxI; Inc(i); Show('integer wrap', i);
  i := 0; Dec(i, MaxI); Dec(i, 2); Show('integer low wrap', i);
  c := 4000000000; i := -1;
  x := c + i; Show('card + int', x);
  x := c - 4000000001; Show('card - literal', x);
  d := 3000000000;
  x := c + d; Show('card + card', x);
  x := c * 2; Show('card * 2', x);
  y := c; Show('card widened', y);
  if c > i then WriteLn('card > -1') else WriteLn('card <= -1');
  if c > 3999999999 then WriteLn('card > 3999999999');
  i := MaxI; j := 2;
  x := Int64(i) * j; Show('int64 cast * int', x);
  x := i; x := x * 3; Show('int64 * 3', x);
  x := Big; Show('div', x div 7); Show('mod', x mod 7);
  x := -Big; Show('neg div', x div 7); Show('neg mod', x mod 7);
  x := Big; Show('shr', x shr 1); Show('shl', x shl 2); Show('and', x and $FFFFFFFF);
  Show('or', x or $100000000000); Show('xor', x xor $FFFFFFFFFF);
  Show('not', not x); Show('neg', -x); Show('abs', Abs(-x));
  Show('succ', Succ(x)); Show('pred', Pred(-x));
  x := 6000000000;
  case x of
    5000000000: WriteLn('case five');
    6000000000: WriteLn('case six');
  else
    WriteLn('case other');
  end;
  x := 1; x := x shl 63; Show('shl 63', x);
  x := -1; x := x shr 60; Show('shr of -1', x);
  i := -1; i := i shr 28; Show('int shr of -1', i);
  x := 1000000 * 1000000; Show('const product', x);
  x := 3 * Big div 2; Show('const mixed', x);
  x := High(Integer) + High(Integer); Show('high + high', x);
  x := Low(Integer) - 1; Show('low - 1', x);
  x := High(Cardinal) + 1; Show('card high + 1', x);
end;
