// uses: Classes
// import: sysutils
// The standard string list as business scripts use it: sorted lists with each duplicate
// rule, Find's place for a missing line, name=value pairs, comma and delimited texts with
// their quoting both ways, objects riding along the lines, moves and exchanges, a file
// written and read back, and the errors a sorted list raises.

procedure Show(const Title: string; L: TStrings);
var i: Integer; s: string;
begin
  s := '';
  for i := 0 to L.Count - 1 do
  begin
    if i > 0 then s := s + '|';
    s := s + L[i];
  end;
  WriteLn(Title, ' (', L.Count, '): ', s);
end;

procedure SortedRules;
var L: TStringList; i: Integer; found: Boolean;
begin
  L := TStringList.Create;
  try
    L.Add('pear'); L.Add('Apple'); L.Add('fig'); L.Add('banana');
    Show('unsorted', L);
    L.Sorted := True;
    Show('sorted', L);
    WriteLn('add kiwi at ', L.Add('kiwi'));
    WriteLn('ignored FIG at ', L.Add('FIG'));
    Show('ignore', L);
    found := L.Find('cherry', i);
    WriteLn('find cherry ', found, ' ', i);
    found := L.Find('PEAR', i);
    WriteLn('find PEAR ', found, ' ', i);
    WriteLn('indexof Banana ', L.IndexOf('Banana'), ' zzz ', L.IndexOf('zzz'));
    L.Duplicates := dupError;
    try
      L.Add('apple');
      WriteLn('no error');
    except
      on E: Exception do WriteLn('dupError: ', E.Message);
    end;
    L.Duplicates := dupAccept;
    L.Add('fig');
    Show('accept', L);
    try
      L.Insert(0, 'zzz');
    except
      on E: Exception do WriteLn('insert: ', E.Message);
    end;
    try
      L[0] := 'zzz';
    except
      on E: Exception do WriteLn('put: ', E.Message);
    end;
    L.Sorted := False;
    L.Insert(0, 'zzz');
    L.Exchange(0, L.Count - 1);
    Show('exchanged', L);
    L.Move(0, 3);
    Show('moved', L);
    L.Sort;
    Show('sort', L);
    L.CaseSensitive := True;
    WriteLn('case sensitive indexof APPLE ', L.IndexOf('APPLE'), ' Apple ', L.IndexOf('Apple'));
  finally
    L.Free;
  end;
end;

procedure Pairs;
var L: TStringList; i: Integer;
begin
  L := TStringList.Create;
  try
    L.Add('host=db.local');
    L.Add('port=3050');
    L.Add('no pair here');
    L.Add('path=/a=b');
    WriteLn('host ', L.Values['HOST'], ' port ', L.Values['port'], ' none [', L.Values['user'], ']');
    L.Values['user'] := 'sysdba';
    L.Values['port'] := '3051';
    for i := 0 to L.Count - 1 do
      WriteLn(i, ' name [', L.Names[i], '] value [', L.ValueFromIndex[i], ']');
    WriteLn('indexofname path ', L.IndexOfName('PATH'), ' x ', L.IndexOfName('x'));
    L.ValueFromIndex[0] := 'other';
    WriteLn(L[0]);
    L.ValueFromIndex[0] := '';
    Show('after empty value', L);
    L.NameValueSeparator := ':';
    L.Clear;
    L.Add('a:1');
    WriteLn('colon a ', L.Values['a']);
  finally
    L.Free;
  end;
end;

procedure Texts;
var L, M: TStringList;
begin
  L := TStringList.Create;
  M := TStringList.Create;
  try
    L.Add('plain');
    L.Add('two words');
    L.Add('say "hi"');
    L.Add('');
    L.Add('a,b');
    WriteLn('comma: ', L.CommaText);
    L.Delimiter := ';';
    L.QuoteChar := '''';
    WriteLn('delimited: ', L.DelimitedText);
    L.StrictDelimiter := True;
    WriteLn('strict: ', L.DelimitedText);
    WriteLn('comma of strict: ', L.CommaText);
    M.CommaText := 'one, "two three" ,"say ""x""",,last ';
    Show('comma in', M);
    M.CommaText := '"a"b,c,';
    Show('comma tail', M);
    M.Delimiter := ';';
    M.StrictDelimiter := True;
    M.DelimitedText := 'x y;  z ;"q;r"';
    Show('strict in', M);
    M.StrictDelimiter := False;
    M.DelimitedText := 'x y;  z ;"q;r"';
    Show('loose in', M);
    M.Clear;
    M.Add('');
    WriteLn('one empty: [', M.CommaText, ']');
    M.Text := 'l1' + #13#10 + 'l2' + #10 + 'l3' + #13 + 'l4' + #13#10;
    Show('text', M);
    WriteLn('text lines ', M.Count, ' length ', Length(StringReplace(M.Text, sLineBreak, '', [rfReplaceAll])));
  finally
    L.Free;
    M.Free;
  end;
end;

procedure ObjectsAndFiles;
var L, A, B, C: TStringList; f: string; idx: Integer;
begin
  L := TStringList.Create;
  A := TStringList.Create;
  B := TStringList.Create;
  C := TStringList.Create;
  try
    A.Add('first');
    B.Add('second'); B.Add('more');
    L.AddObject('a', A);
    L.AddObject('b', B);
    L.Add('none');
    WriteLn('objects ', TStringList(L.Objects[0]).Count, ' ', TStringList(L.Objects[1])[1], ' nil ', L.Objects[2] = nil);
    L.Objects[2] := A;
    WriteLn('set object ', TStringList(L.Objects[2])[0]);
    C.AddStrings(L);
    C.Add('c');
    Show('added', C);
    WriteLn('carried ', TStringList(C.Objects[1])[0]);
    C.Exchange(0, 1);
    WriteLn('exchanged object ', TStringList(C.Objects[0])[0]);
    C.BeginUpdate;
    C.Delete(0);
    C.EndUpdate;
    Show('deleted', C);
    f := GetCurrentDir + '/string_lists_corpus.txt';
    C.SaveToFile(f);
    L.Clear;
    L.LoadFromFile(f);
    Show('loaded', L);
    DeleteFile(f);
    try
      L.LoadFromFile(f);
    except
      on E: Exception do WriteLn('missing file raises');
    end;
    try
      WriteLn(L[7]);
    except
      on E: Exception do WriteLn('bad index raises');
    end;
    try
      L.Find('a', idx);
    except
      on E: Exception do WriteLn('find unsorted: ', E.Message);
    end;
  finally
    L.Free; A.Free; B.Free; C.Free;
  end;
end;

procedure Main;
begin
  SortedRules;
  Pairs;
  Texts;
  ObjectsAndFiles;
end;
