// fpc-mode: objfpc
// case on strings and on ordinals with ranges and else.
function Kind(const s: string): string;
begin
  case s of
    'apple', 'pear': Result := 'fruit';
    'carrot': Result := 'vegetable';
  else
    Result := 'unknown';
  end;
end;

function Grade(n: Integer): string;
begin
  case n of
    90..100: Result := 'A';
    80..89: Result := 'B';
    70, 71, 72: Result := 'C-';
    0: Result := 'zero';
  else
    Result := 'other';
  end;
end;

procedure Main;
var c: Char;
begin
  WriteLn(Kind('apple'));
  WriteLn(Kind('pear'));
  WriteLn(Kind('carrot'));
  WriteLn(Kind('stone'));
  WriteLn(Grade(95) + Grade(85) + Grade(71) + Grade(0) + Grade(50));
  for c := 'a' to 'e' do
    case c of
      'a', 'e': Write('V');
      'b'..'d': Write('c');
    end;
  WriteLn('');
end;
