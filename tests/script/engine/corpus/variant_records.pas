// Records with a variant part: the variants share their bytes after the fixed part.
type
  TShape = (shCircle, shRect, shLine);
  TFigure = record
    Name: string;
    case Kind: TShape of
      shCircle: (Radius: Integer);
      shRect: (Width, Height: Integer);
      shLine: (X1, Y1, X2, Y2: SmallInt);
  end;
  TOverlay = record
    case Integer of
      0: (AsInt: Integer);
      1: (Lo, Hi: Word);
      2: (Bytes: array[0..3] of Byte);
  end;
  TWide = record
    Tag: Byte;
    case Boolean of
      False: (AsInt64: Int64);
      True: (Low32, High32: Cardinal);
  end;

function Area(const f: TFigure): Integer;
begin
  case f.Kind of
    shCircle: Result := 3 * f.Radius * f.Radius;
    shRect: Result := f.Width * f.Height;
  else
    Result := 0;
  end;
end;

procedure Main;
var f: TFigure; o: TOverlay; w: TWide; figs: array[0..1] of TFigure; i: Integer;
begin
  f.Name := 'box';
  f.Kind := shRect;
  f.Width := 3;
  f.Height := 4;
  WriteLn(f.Name + ' ' + IntToStr(Area(f)) + ' radius reads width: ' + IntToStr(f.Radius));
  f.Kind := shCircle;
  f.Radius := 2;
  WriteLn(f.Name + ' ' + IntToStr(Area(f)) + ' width reads radius: ' + IntToStr(f.Width));
  o.AsInt := $01020304;
  WriteLn(IntToStr(o.Lo) + ' ' + IntToStr(o.Hi) + ' ' + IntToStr(o.Bytes[0]) + ' ' + IntToStr(o.Bytes[3]));
  o.Bytes[3] := $7F;
  WriteLn(IntToHex(o.AsInt, 8));
  w.Tag := 9;
  w.AsInt64 := $100000002;
  WriteLn(IntToStr(w.Tag) + ' ' + IntToStr(w.Low32) + ' ' + IntToStr(w.High32));
  figs[0].Name := 'a';
  figs[0].Kind := shLine;
  figs[0].X1 := -1; figs[0].Y1 := -2; figs[0].X2 := 3; figs[0].Y2 := 4;
  figs[1] := figs[0];
  figs[1].Name := 'b';
  for i := 0 to 1 do
    with figs[i] do
      WriteLn(Name + ' ' + IntToStr(X1 + Y1 + X2 + Y2));
end;
