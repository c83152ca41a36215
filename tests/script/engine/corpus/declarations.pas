// Declarations: constants and constant expressions, typed constants, type aliases,
// forward routines, nested routines, and value, var, const and out parameters.
const
  Base = 10;
  Limit = Base * 4 + 2;
  Greeting = 'Hel' + 'lo';
  Ratio = Limit / 8;
  Flags: array[0..2] of Boolean = (True, False, True);
  Origin: record X, Y: Integer; end = (X: 5; Y: -5);

type
  TCount = Integer;
  TName = string;
  TNames = array of TName;
  TShort = string[10];

var
  Calls: TCount;

function Twice(N: TCount): TCount; forward;

function Quad(N: TCount): TCount;
begin
  Result := Twice(Twice(N));
end;

function Twice(N: TCount): TCount;
begin
  Inc(Calls);
  Result := N * 2;
end;

procedure Split(const Text: string; out Left, Right: string; var Count: Integer);
var at: Integer;
begin
  at := Pos(',', Text);
  Left := Copy(Text, 1, at - 1);
  Right := Copy(Text, at + 1, Length(Text));
  Count := Count + 1;
end;

function Outer(Start: Integer): Integer;
var acc: Integer;

  procedure Add(V: Integer);
  begin
    acc := acc + V + Start;
  end;

  function Deeper: Integer;
    function Deepest: Integer;
    begin
      Result := acc * 2;
    end;
  begin
    Add(1);
    Result := Deepest;
  end;

begin
  acc := 0;
  Add(10);
  Result := Deeper;
end;

procedure Main;
var names: TNames; l, r: string; n: Integer; sh: TShort; i: Integer;
begin
  WriteLn(Greeting + ' ' + IntToStr(Limit) + ' ' + Format('%.2f', [Ratio]));
  for i := Low(Flags) to High(Flags) do
    if Flags[i] then WriteLn('flag ' + IntToStr(i));
  WriteLn(IntToStr(Origin.X) + ',' + IntToStr(Origin.Y));
  WriteLn(IntToStr(Quad(3)) + ' after ' + IntToStr(Calls) + ' calls');
  n := 0;
  Split('left,right', l, r, n);
  Split('a,b', l, r, n);
  WriteLn(l + '|' + r + '|' + IntToStr(n));
  WriteLn(IntToStr(Outer(2)));
  SetLength(names, 2);
  names[0] := 'x';
  names[1] := 'y';
  WriteLn(names[0] + names[1] + ' ' + IntToStr(Length(names)));
  sh := 'short';
  WriteLn(sh + ' ' + IntToStr(Length(sh)));
end;
