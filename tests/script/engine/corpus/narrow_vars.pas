// import: sysutils
// Every variable reads back exactly what was stored in it, whatever its width, when a
// callee, a host routine, a nested routine or a pointer wrote it, and whatever an earlier
// call left in the same stack slots: each row first runs a routine that fills its frame
// with all bits set.
type
  TColor3 = (clRed, clGreen, clBlue);
  TSmall = record b: Byte; w: Word; c: Cardinal; ch: Char; ok: Boolean; end;

function Describe(const S: string): string;
var t: string;
begin
  t := S + ' hesabi';
  Result := t;
end;

procedure Dirty;
var fill: array[0..63] of Int64; i: Integer;
begin
  for i := 0 to 63 do fill[i] := -1;
  if fill[63] = 0 then WriteLn('unreachable');
end;

procedure Validate(Amount: Integer; var Ok: Boolean); begin Ok := Amount > 0; end;
procedure PutBool(var x: Boolean; v: Boolean); begin x := v; end;
procedure PutChar(var x: Char; v: Char); begin x := v; end;
procedure PutWideChar(var x: WideChar; v: WideChar); begin x := v; end;
procedure PutByte(var x: Byte; v: Byte); begin x := v; end;
procedure PutShortInt(var x: ShortInt; v: ShortInt); begin x := v; end;
procedure PutWord(var x: Word; v: Word); begin x := v; end;
procedure PutSmallInt(var x: SmallInt; v: SmallInt); begin x := v; end;
procedure PutCardinal(var x: Cardinal; v: Cardinal); begin x := v; end;
procedure PutLongWord(var x: LongWord; v: LongWord); begin x := v; end;
procedure PutInteger(var x: Integer; v: Integer); begin x := v; end;
procedure PutLongInt(var x: LongInt; v: LongInt); begin x := v; end;
procedure PutInt64(var x: Int64; v: Int64); begin x := v; end;
procedure PutColor(var x: TColor3; v: TColor3); begin x := v; end;
procedure OutByte(out x: Byte); begin x := 4; end;
procedure OutWord(out x: Word); begin x := 3; end;
procedure OutCardinal(out x: Cardinal); begin x := 2; end;
procedure OutBool(out x: Boolean); begin x := False; end;

procedure Post(Amount: Integer);
var ok: Boolean;
begin
  Validate(Amount, ok);
  if ok then WriteLn(Amount, ' posted') else WriteLn(Amount, ' rejected');
end;

procedure ByVar;
var bo: Boolean; ch: Char; wc: WideChar; b: Byte; si: ShortInt; w: Word; sm: SmallInt;
  c: Cardinal; lw: LongWord; i: Integer; li: LongInt; i64: Int64; col: TColor3;
begin
  PutBool(bo, False); PutChar(ch, 'A'); PutWideChar(wc, 'z'); PutByte(b, 4);
  PutShortInt(si, -5); PutWord(w, 3); PutSmallInt(sm, -300); PutCardinal(c, 2);
  PutLongWord(lw, 4000000000); PutInteger(i, 7); PutLongInt(li, -8); PutInt64(i64, 9);
  PutColor(col, clGreen);
  WriteLn('var Boolean ', bo, ' ', Ord(bo), ' ', not bo, ' ', bo = False);
  WriteLn('var Char ', ch, ' ', Ord(ch), ' ', ch = 'A');
  WriteLn('var WideChar ', Ord(wc), ' ', wc = 'z');
  WriteLn('var Byte ', b, ' ', b + 1, ' ', b = 4);
  WriteLn('var ShortInt ', si, ' ', si + 1, ' ', si = -5);
  WriteLn('var Word ', w, ' ', w * 2, ' ', w = 3);
  WriteLn('var SmallInt ', sm, ' ', sm - 1, ' ', sm = -300);
  WriteLn('var Cardinal ', c, ' ', c + 1, ' ', c = 2);
  WriteLn('var LongWord ', lw, ' ', lw div 2, ' ', lw = 4000000000);
  WriteLn('var Integer ', i, ' ', i = 7);
  WriteLn('var LongInt ', li, ' ', li = -8);
  WriteLn('var Int64 ', i64, ' ', i64 = 9);
  WriteLn('var enum ', Ord(col), ' ', col = clGreen);
end;

procedure ByOut;
var b: Byte; w: Word; c: Cardinal; bo: Boolean;
begin
  OutByte(b); OutWord(w); OutCardinal(c); OutBool(bo);
  WriteLn('out ', b, ' ', w, ' ', c, ' ', bo, ' ', b + w + c);
end;

procedure Dates;
var y, m, d, h, n, s, ms: Word;
begin
  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  WriteLn('dates ', y, '-', m, '-', d, ' ', h, ':', n, ':', s, '.', ms);
  WriteLn('month end ', FormatDateTime('yyyy-mm-dd', EncodeDate(y, m, d)));
end;

procedure InRecordsAndArrays;
var r: TSmall; a: array[1..3] of Byte; wa: array[0..1] of Word; ca: array of Cardinal;
begin
  PutByte(r.b, 4); PutWord(r.w, 3); PutCardinal(r.c, 2); PutChar(r.ch, 'k'); PutBool(r.ok, False);
  WriteLn('record ', r.b, ' ', r.w, ' ', r.c, ' ', r.ch, ' ', r.ok);
  PutByte(a[2], 200); PutWord(wa[1], 65535);
  SetLength(ca, 2);
  PutCardinal(ca[1], 4294967295);
  WriteLn('arrays ', a[2], ' ', wa[1], ' ', ca[1]);
  DecodeDate(EncodeDate(1999, 12, 31), wa[0], wa[1], r.w);
  WriteLn('date fields ', wa[0], ' ', wa[1], ' ', r.w);
end;

procedure Nested;
var b: Byte; w: Word; c: Cardinal; bo: Boolean;
  procedure Fill;
  begin
    b := 4; w := 3; c := 2; bo := False;
  end;
begin
  Fill;
  WriteLn('nested ', b, ' ', w, ' ', c, ' ', bo, ' ', b + w + c);
end;

procedure ThroughPointers;
var b: Byte; w: Word; pb: ^Byte; pw: ^Word;
begin
  pb := @b; pw := @w;
  pb^ := 4; pw^ := 3;
  WriteLn('pointers ', b, ' ', w, ' ', b + w);
end;

function ResultByVar: Word;
begin
  PutWord(Result, 5);
end;

procedure Main;
begin
  Post(-5); WriteLn(Describe('Kasa')); Post(-5); Post(12);
  Dirty; ByVar;
  Dirty; ByOut;
  Dirty; Dates;
  Dirty; InRecordsAndArrays;
  Dirty; Nested;
  Dirty; ThroughPointers;
  Dirty; WriteLn('result ', ResultByVar);
end;
