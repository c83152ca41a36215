// Interface references and the base types host declarations name. Free Pascal on
// Linux has no HWND and keeps TPoint in another unit: the case declares them there.
{$IFDEF FPC}
type
  HWND = PtrUInt;
  TPoint = record X, Y: Longint; end;
{$ENDIF}

procedure Main;
var i: IInterface; u: IUnknown; g: TGUID; h: THandle; w: HWND; r: HResult; d: TDateTime; p, q: TPoint;
begin
  i := nil;
  u := i;
  if i = nil then WriteLn('interface nil');
  WriteLn(BoolToStr(Assigned(u), True));
  g.D1 := $12345678; g.D2 := $9ABC; g.D3 := $DEF0; g.D4[0] := 1; g.D4[7] := 255;
  WriteLn(IntToHex(g.D1, 8) + ' ' + IntToHex(g.D2, 4) + ' ' + IntToHex(g.D3, 4) + ' ' + IntToStr(g.D4[0] + g.D4[7]));
  h := 1000;
  w := 1234;
  WriteLn(IntToStr(h + w));
  r := -2147467259;
  WriteLn(IntToStr(r) + ' ' + BoolToStr(r < 0, True));
  d := 45000.5;
  WriteLn(Format('%.2f', [d]) + ' ' + IntToStr(Trunc(d)));
  p.X := 3; p.Y := -4;
  q := p;
  q.X := 10;
  WriteLn(IntToStr(p.X * p.Y) + ' ' + IntToStr(q.X));
end;
