// exit: 2
// An error no handler takes ends the run with its text and position.
procedure Main;
var a: array of Integer; i: Integer;
begin
  SetLength(a, 3);
  for i := 0 to 3 do
  begin
    WriteLn('setting ' + IntToStr(i));
    a[i] := i;
  end;
end;
