// The script is declarations only: pasrun appends the main block, which runs before Main,
// and initialised globals and typed constants hold their values before either.
// define: GREET
var
  Count: Integer = 3;
const
  Names: array[1..3] of string = ('ana', 'bo', 'cy');
  Limit: Integer = 2;

procedure Main;
var i: Integer;
begin
  {$IFDEF GREET}
  WriteLn('greetings on');
  {$ELSE}
  WriteLn('greetings off');
  {$ENDIF}
  for i := 1 to Count do
    if i <= Limit then WriteLn(Names[i]) else WriteLn(UpperCase(Names[i]));
end;
