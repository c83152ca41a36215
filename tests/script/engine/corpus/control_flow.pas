// Loops, break, continue, repeat, while, downto, with, enums, Succ and Pred.
type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);

procedure Main;
var i, n: Integer; d: TDay; s: string; done: Boolean;
begin
  n := 0;
  for i := 1 to 100 do
  begin
    if i mod 3 = 0 then Continue;
    if i > 20 then Break;
    n := n + i;
  end;
  WriteLn('sum ' + IntToStr(n));
  s := '';
  for i := 5 downto 1 do s := s + IntToStr(i);
  WriteLn(s);
  i := 0;
  repeat
    Inc(i, 3);
  until i > 10;
  WriteLn('repeat ' + IntToStr(i));
  i := 100;
  while i > 1 do i := i div 2;
  WriteLn('while ' + IntToStr(i));
  s := '';
  for d := Mon to Sun do
    if d in [Sat, Sun] then s := s + 'W' else s := s + 'd';
  WriteLn(s);
  d := Wed;
  d := Succ(d);
  WriteLn(IntToStr(Ord(d)) + ' ' + IntToStr(Ord(Pred(d))));
  done := False;
  i := 0;
  while not done do
  begin
    Inc(i);
    done := (i >= 4) or (i * i > 100);
  end;
  WriteLn('done ' + IntToStr(i));
  i := 10;
  Dec(i);
  Dec(i, 4);
  WriteLn('dec ' + IntToStr(i));
  if (i > 3) and (i < 10) then WriteLn('between');
  if (i < 3) or (i = 5) then WriteLn('or');
  if not (i = 6) xor False then WriteLn('xor');
  for i := 10 to 1 do WriteLn('never');
end;
