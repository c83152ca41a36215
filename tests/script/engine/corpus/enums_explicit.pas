// Enumerations whose values have explicit ordinals, and the ones that follow them.
type
  TColorBits = (cbRed = 1, cbGreen = 2, cbBlue = 4, cbWhite = 7);
  TStep = (stFirst, stFive = 5, stSix, stSeven, stTen = 10);
  TNegative = (ngMinus = -2, ngZero = 0, ngOne);
  TSteps = set of TStep;

function StepName(s: TStep): string;
begin
  case s of
    stFirst: Result := 'first';
    stFive..stSeven: Result := 'middle ' + IntToStr(Ord(s));
  else
    Result := 'other ' + IntToStr(Ord(s));
  end;
end;

procedure Main;
var c: TColorBits; s: TStep; n: TNegative; set1: TSteps; count: Integer;
begin
  WriteLn(IntToStr(Ord(cbRed)) + ' ' + IntToStr(Ord(cbGreen)) + ' ' + IntToStr(Ord(cbBlue)) + ' ' + IntToStr(Ord(cbWhite)));
  WriteLn(IntToStr(Ord(Low(TColorBits))) + '..' + IntToStr(Ord(High(TColorBits))));
  WriteLn(IntToStr(Ord(stSix)) + ' ' + IntToStr(Ord(stSeven)) + ' ' + IntToStr(Ord(Succ(stFirst))) + ' ' + IntToStr(Ord(Pred(stTen))));
  WriteLn(IntToStr(Ord(ngMinus)) + ' ' + IntToStr(Ord(ngOne)) + ' ' + IntToStr(Ord(Low(TNegative))));
  n := ngMinus;
  if n < ngZero then WriteLn('negative below zero');
  c := cbGreen;
  if (c > cbRed) and (c < cbBlue) then WriteLn('green between');
  c := TColorBits(4);
  if c = cbBlue then WriteLn('cast gives blue');
  for s := stFirst to stTen do
    if s in [stFirst, stSix, stTen] then WriteLn(StepName(s));
  WriteLn(StepName(stFive) + ', ' + StepName(TStep(8)));
  set1 := [stFive, stTen];
  Include(set1, stSix);
  count := 0;
  for s := Low(TStep) to High(TStep) do
    if s in set1 then Inc(count);
  WriteLn('in set ' + IntToStr(count));
end;
