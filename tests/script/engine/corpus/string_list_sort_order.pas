// uses: Classes
// Sort keeps entries its comparison finds equal (here the same word in other cases) in
// the order they were added; Free Pascal's quicksort mixes them (hence the .expected).
procedure Main;
var L: TStringList; i: Integer;
const W: array[0..3] of string = ('kasa', 'KASA', 'Kasa', 'kaSa');
begin
  L := TStringList.Create;
  for i := 0 to 23 do L.Add(W[(i * 7) mod 4]);
  for i := 0 to 5 do L.Add('banka');
  for i := 0 to 5 do L.Add('BANKA');

  L.Sort;
  for i := 0 to L.Count - 1 do Write(L[i], ' ');
  WriteLn;
  L.Free;
end;
