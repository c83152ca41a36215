// exit: 2
// A pointer is followed only to a live variable of the script that the pointed-to type
// fits: anything else is a script error, never a stray access of the host's memory.
var
  Kept: PInteger;
  KeptText: PAnsiString;

procedure Capture;
var local: Integer; text: string;
begin
  local := 5;
  text := 'x';
  Kept := @local;
  KeptText := @text;
  WriteLn('inside ' + IntToStr(Kept^) + ' ' + KeptText^);
end;

procedure Reuse;
var s1, s2: string;
begin
  s1 := 'abc';
  s2 := 'def';
  Kept^ := 12345;
  WriteLn(s1 + s2);
end;

// an Integer of another routine where the returned one's local was: still refused
procedure Victim;
var n: Integer; other: string;
begin
  n := 1;
  other := 'o';
  Kept^ := 77;
  WriteLn('victim ' + IntToStr(n) + other);
end;

procedure Attempt(N: Integer);
var p: Pointer; s: string; pl: PInt64; a: array of Integer; q: PInteger; d: Double; b: Byte;
begin
  try
    case N of
      0: begin s := 'abc'; p := @s; pl := p; pl^ := 42; end;
      1: begin p := Pointer(Int64(123456)); q := p; WriteLn(IntToStr(q^)); end;
      2: begin SetLength(a, 3); q := @a[1]; q^ := 5; end;
      3: begin Capture; Reuse; end;
      4: begin Capture; KeptText^ := 'gone'; end;
      5: begin q := nil; q^ := 1; end;
      6: begin d := 1.5; pl := @d; pl^ := 0; WriteLn(Format('%.1f', [d])); end;
      7: begin b := 7; q := @b; q^ := 1000; end;
      8: begin Capture; Victim; end;
    end;
    WriteLn(IntToStr(N) + ' went through');
  except
    on E: EAccessViolation do WriteLn(IntToStr(N) + ' ' + E.Message);
  end;
end;

procedure Main;
var i: Integer;
begin
  for i := 0 to 8 do
    Attempt(i);
  Kept^ := 1;
end;
