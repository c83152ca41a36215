// Sets of enumerations and of characters, set constants and operators.
type
  TColor = (Red, Green, Blue, Yellow);
  TColors = set of TColor;
const
  Warm: TColors = [Red, Yellow];
  Vowels = ['a', 'e', 'i', 'o', 'u'];

function Describe(s: TColors): string;
var c: TColor;
begin
  Result := '';
  for c := Red to Yellow do
    if c in s then Result := Result + IntToStr(Ord(c));
  if Result = '' then Result := 'empty';
end;

procedure Main;
var s, t: TColors; ch: Char; n: Integer; cs: set of Char;
begin
  s := [Red, Blue];
  WriteLn(Describe(s));
  Include(s, Green);
  WriteLn(Describe(s));
  Exclude(s, Red);
  WriteLn(Describe(s));
  t := s + Warm;
  WriteLn(Describe(t));
  t := t - [Blue];
  WriteLn(Describe(t));
  t := t * [Green, Blue, Yellow];
  WriteLn(Describe(t));
  WriteLn(Describe([]));
  if [Green] <= t then WriteLn('subset');
  if s <> t then WriteLn('different');
  if s = [Green, Blue] then WriteLn('equal');
  n := 0;
  for ch := 'a' to 'z' do
    if ch in Vowels then Inc(n);
  WriteLn('vowels ' + IntToStr(n));
  cs := ['0'..'9', 'A'..'F'];
  n := 0;
  for ch := #0 to #127 do
    if ch in cs then Inc(n);
  WriteLn('hex digits ' + IntToStr(n));
  if not ('g' in cs) then WriteLn('g not hex');
end;
