// exit: 1
// Two mistakes: both are reported with their rows and columns, and nothing runs.
procedure Main;
var i: Integer;
begin
  WriteLn('never printed');
  i := 'text';
  Undeclared := 5;
end;
