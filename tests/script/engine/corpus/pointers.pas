// Typed pointers: @ and ^ round trips, pointers to records, arrays and linked records, PChar.
type
  TPoint3 = record
    X, Y, Z: Integer;
    Name: string;
  end;
  PPoint3 = ^TPoint3;
  PNode = ^TNode;
  TNode = record
    Value: Integer;
    Next: PNode;
  end;
  TInts = array[0..3] of Integer;
  PInts = ^TInts;

var
  G: Integer;
  GS: string;

procedure Bump(p: PInteger);
begin
  p^ := p^ + 1;
end;

procedure Rename(p: PPoint3; const S: string);
begin
  p^.Name := S;
  p.X := p.X * 2;
end;

procedure Main;
var i: Integer; pi: PInteger; pt: TPoint3; pp: PPoint3; a, b, c: TNode; n: PNode; sum: Integer;
    arr: TInts; pa: PInts; s: string; pc: PChar; ps: PAnsiString; p: Pointer; d: Double; pd: PDouble;
begin
  i := 41;
  pi := @i;
  pi^ := pi^ + 1;
  WriteLn(IntToStr(i));
  Bump(@i);
  Bump(pi);
  WriteLn(IntToStr(i));
  G := 7;
  Bump(@G);
  WriteLn(IntToStr(G));
  pt.X := 1; pt.Y := 2; pt.Z := 3;
  pp := @pt;
  Rename(pp, 'origin');
  WriteLn(pt.Name + ' ' + IntToStr(pt.X) + ' ' + IntToStr(pp^.Y));
  a.Value := 1; b.Value := 2; c.Value := 3;
  a.Next := @b; b.Next := @c; c.Next := nil;
  sum := 0;
  n := @a;
  while n <> nil do
  begin
    sum := sum + n^.Value;
    n := n^.Next;
  end;
  WriteLn('sum ' + IntToStr(sum));
  for i := 0 to 3 do arr[i] := i * i;
  pa := @arr;
  WriteLn(IntToStr(pa^[3]) + ' ' + IntToStr(pa[2]));
  s := 'hello';
  pc := PChar(s);
  WriteLn(pc[0] + pc[4] + ' ' + IntToStr(Ord(pc[5])) + ' ' + pc^);
  WriteLn(string(pc) + ' ' + IntToStr(Length(pc)));
  ps := @GS;
  ps^ := 'via pointer';
  WriteLn(GS);
  p := @i;
  PInteger(p)^ := 99;
  WriteLn(IntToStr(i));
  if Assigned(p) and (p = Pointer(pi)) then WriteLn('same address');
  p := nil;
  if not Assigned(p) then WriteLn('nil now');
  d := 2.5;
  pd := @d;
  pd^ := pd^ * 4;
  WriteLn(Format('%.1f', [d]));
end;
