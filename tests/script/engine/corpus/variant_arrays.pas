// Variant arrays of one and more dimensions, typed and untyped elements.
procedure Main;
var v, w: Variant; i, j, k, total: Integer;
begin
  v := VarArrayCreate([0, 2, 1, 3], varVariant);
  for i := 0 to 2 do
    for j := 1 to 3 do
      v[i, j] := i * 10 + j;
  WriteLn(IntToStr(VarArrayDimCount(v)) + ' dims');
  WriteLn(IntToStr(VarArrayLowBound(v, 1)) + '..' + IntToStr(VarArrayHighBound(v, 1)) + ' x '
    + IntToStr(VarArrayLowBound(v, 2)) + '..' + IntToStr(VarArrayHighBound(v, 2)));
  WriteLn(VarToStr(v[2, 3]) + ' ' + VarToStr(v[0, 1]));
  v[1, 2] := 'text';
  WriteLn(VarToStr(v[1, 2]));
  w := VarArrayCreate([1, 2, 0, 1, 5, 6], varVariant);
  for i := 1 to 2 do
    for j := 0 to 1 do
      for k := 5 to 6 do
        w[i, j, k] := i * 100 + j * 10 + k;
  total := 0;
  for i := 1 to 2 do
    for j := 0 to 1 do
      for k := 5 to 6 do
        total := total + w[i, j, k];
  WriteLn('three dims total ' + IntToStr(total));
  v := VarArrayCreate([1, 3], varInteger);
  WriteLn('[' + VarToStr(v[1]) + '] ' + IntToStr(VarType(v)) + ' ' + IntToStr(VarType(v[2])));
  v[2] := 7;
  v[3] := '12';
  WriteLn(IntToStr(v[2] + v[3]) + ' ' + IntToStr(VarType(v[3])));
  v := VarArrayCreate([0, 1], varOleStr);
  v[0] := 'left';
  v[1] := 25;
  WriteLn(VarToStr(v[0]) + '|' + VarToStr(v[1]) + '|' + IntToStr(VarType(v[1])));
  v := VarArrayOf([1, 'two', 3.5]);
  WriteLn(IntToStr(VarArrayHighBound(v, 1)) + ' ' + VarToStr(v[1]) + ' ' + BoolToStr(VarIsArray(v), True));
  w := v;
  w[0] := 100;
  WriteLn(VarToStr(v[0]) + ' ' + VarToStr(w[0]));
  try
    WriteLn(VarToStr(v[5]));
  except
    on E: Exception do WriteLn('out of bounds caught');
  end;
end;
