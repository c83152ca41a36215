// Rough edges where the dialect does as Free Pascal: Abs and Sqr of a function named
// without parentheses, BoolToStr with its default, an else-if chain of 240 branches and
// 150 nested parentheses, WriteLn printing each argument before the next is evaluated,
// StrToInt refusing blanks after the number, and a part of the script read by {$I}.

{$I include_part.inc}

function Three: Integer; begin Result := -3; end;
function Half: Double; begin Result := -0.5; end;
function Loud(const S: string): string; begin Write('<', S, '>'); Result := S; end;

function Branch(n: Integer): Integer;
begin
  if n = 0 then Result := 0
  else if n = 1 then Result := 3
  else if n = 2 then Result := 6
  else if n = 3 then Result := 9
  else if n = 4 then Result := 12
  else if n = 5 then Result := 15
  else if n = 6 then Result := 18
  else if n = 7 then Result := 21
  else if n = 8 then Result := 24
  else if n = 9 then Result := 27
  else if n = 10 then Result := 30
  else if n = 11 then Result := 33
  else if n = 12 then Result := 36
  else if n = 13 then Result := 39
  else if n = 14 then Result := 42
  else if n = 15 then Result := 45
  else if n = 16 then Result := 48
  else if n = 17 then Result := 51
  else if n = 18 then Result := 54
  else if n = 19 then Result := 57
  else if n = 20 then Result := 60
  else if n = 21 then Result := 63
  else if n = 22 then Result := 66
  else if n = 23 then Result := 69
  else if n = 24 then Result := 72
  else if n = 25 then Result := 75
  else if n = 26 then Result := 78
  else if n = 27 then Result := 81
  else if n = 28 then Result := 84
  else if n = 29 then Result := 87
  else if n = 30 then Result := 90
  else if n = 31 then Result := 93
  else if n = 32 then Result := 96
  else if n = 33 then Result := 99
  else if n = 34 then Result := 102
  else if n = 35 then Result := 105
  else if n = 36 then Result := 108
  else if n = 37 then Result := 111
  else if n = 38 then Result := 114
  else if n = 39 then Result := 117
  else if n = 40 then Result := 120
  else if n = 41 then Result := 123
  else if n = 42 then Result := 126
  else if n = 43 then Result := 129
  else if n = 44 then Result := 132
  else if n = 45 then Result := 135
  else if n = 46 then Result := 138
  else if n = 47 then Result := 141
  else if n = 48 then Result := 144
  else if n = 49 then Result := 147
  else if n = 50 then Result := 150
  else if n = 51 then Result := 153
  else if n = 52 then Result := 156
  else if n = 53 then Result := 159
  else if n = 54 then Result := 162
  else if n = 55 then Result := 165
  else if n = 56 then Result := 168
  else if n = 57 then Result := 171
  else if n = 58 then Result := 174
  else if n = 59 then Result := 177
  else if n = 60 then Result := 180
  else if n = 61 then Result := 183
  else if n = 62 then Result := 186
  else if n = 63 then Result := 189
  else if n = 64 then Result := 192
  else if n = 65 then Result := 195
  else if n = 66 then Result := 198
  else if n = 67 then Result := 201
  else if n = 68 then Result := 204
  else if n = 69 then Result := 207
  else if n = 70 then Result := 210
  else if n = 71 then Result := 213
  else if n = 72 then Result := 216
  else if n = 73 then Result := 219
  else if n = 74 then Result := 222
  else if n = 75 then Result := 225
  else if n = 76 then Result := 228
  else if n = 77 then Result := 231
  else if n = 78 then Result := 234
  else if n = 79 then Result := 237
  else if n = 80 then Result := 240
  else if n = 81 then Result := 243
  else if n = 82 then Result := 246
  else if n = 83 then Result := 249
  else if n = 84 then Result := 252
  else if n = 85 then Result := 255
  else if n = 86 then Result := 258
  else if n = 87 then Result := 261
  else if n = 88 then Result := 264
  else if n = 89 then Result := 267
  else if n = 90 then Result := 270
  else if n = 91 then Result := 273
  else if n = 92 then Result := 276
  else if n = 93 then Result := 279
  else if n = 94 then Result := 282
  else if n = 95 then Result := 285
  else if n = 96 then Result := 288
  else if n = 97 then Result := 291
  else if n = 98 then Result := 294
  else if n = 99 then Result := 297
  else if n = 100 then Result := 300
  else if n = 101 then Result := 303
  else if n = 102 then Result := 306
  else if n = 103 then Result := 309
  else if n = 104 then Result := 312
  else if n = 105 then Result := 315
  else if n = 106 then Result := 318
  else if n = 107 then Result := 321
  else if n = 108 then Result := 324
  else if n = 109 then Result := 327
  else if n = 110 then Result := 330
  else if n = 111 then Result := 333
  else if n = 112 then Result := 336
  else if n = 113 then Result := 339
  else if n = 114 then Result := 342
  else if n = 115 then Result := 345
  else if n = 116 then Result := 348
  else if n = 117 then Result := 351
  else if n = 118 then Result := 354
  else if n = 119 then Result := 357
  else if n = 120 then Result := 360
  else if n = 121 then Result := 363
  else if n = 122 then Result := 366
  else if n = 123 then Result := 369
  else if n = 124 then Result := 372
  else if n = 125 then Result := 375
  else if n = 126 then Result := 378
  else if n = 127 then Result := 381
  else if n = 128 then Result := 384
  else if n = 129 then Result := 387
  else if n = 130 then Result := 390
  else if n = 131 then Result := 393
  else if n = 132 then Result := 396
  else if n = 133 then Result := 399
  else if n = 134 then Result := 402
  else if n = 135 then Result := 405
  else if n = 136 then Result := 408
  else if n = 137 then Result := 411
  else if n = 138 then Result := 414
  else if n = 139 then Result := 417
  else if n = 140 then Result := 420
  else if n = 141 then Result := 423
  else if n = 142 then Result := 426
  else if n = 143 then Result := 429
  else if n = 144 then Result := 432
  else if n = 145 then Result := 435
  else if n = 146 then Result := 438
  else if n = 147 then Result := 441
  else if n = 148 then Result := 444
  else if n = 149 then Result := 447
  else if n = 150 then Result := 450
  else if n = 151 then Result := 453
  else if n = 152 then Result := 456
  else if n = 153 then Result := 459
  else if n = 154 then Result := 462
  else if n = 155 then Result := 465
  else if n = 156 then Result := 468
  else if n = 157 then Result := 471
  else if n = 158 then Result := 474
  else if n = 159 then Result := 477
  else if n = 160 then Result := 480
  else if n = 161 then Result := 483
  else if n = 162 then Result := 486
  else if n = 163 then Result := 489
  else if n = 164 then Result := 492
  else if n = 165 then Result := 495
  else if n = 166 then Result := 498
  else if n = 167 then Result := 501
  else if n = 168 then Result := 504
  else if n = 169 then Result := 507
  else if n = 170 then Result := 510
  else if n = 171 then Result := 513
  else if n = 172 then Result := 516
  else if n = 173 then Result := 519
  else if n = 174 then Result := 522
  else if n = 175 then Result := 525
  else if n = 176 then Result := 528
  else if n = 177 then Result := 531
  else if n = 178 then Result := 534
  else if n = 179 then Result := 537
  else if n = 180 then Result := 540
  else if n = 181 then Result := 543
  else if n = 182 then Result := 546
  else if n = 183 then Result := 549
  else if n = 184 then Result := 552
  else if n = 185 then Result := 555
  else if n = 186 then Result := 558
  else if n = 187 then Result := 561
  else if n = 188 then Result := 564
  else if n = 189 then Result := 567
  else if n = 190 then Result := 570
  else if n = 191 then Result := 573
  else if n = 192 then Result := 576
  else if n = 193 then Result := 579
  else if n = 194 then Result := 582
  else if n = 195 then Result := 585
  else if n = 196 then Result := 588
  else if n = 197 then Result := 591
  else if n = 198 then Result := 594
  else if n = 199 then Result := 597
  else if n = 200 then Result := 600
  else if n = 201 then Result := 603
  else if n = 202 then Result := 606
  else if n = 203 then Result := 609
  else if n = 204 then Result := 612
  else if n = 205 then Result := 615
  else if n = 206 then Result := 618
  else if n = 207 then Result := 621
  else if n = 208 then Result := 624
  else if n = 209 then Result := 627
  else if n = 210 then Result := 630
  else if n = 211 then Result := 633
  else if n = 212 then Result := 636
  else if n = 213 then Result := 639
  else if n = 214 then Result := 642
  else if n = 215 then Result := 645
  else if n = 216 then Result := 648
  else if n = 217 then Result := 651
  else if n = 218 then Result := 654
  else if n = 219 then Result := 657
  else if n = 220 then Result := 660
  else if n = 221 then Result := 663
  else if n = 222 then Result := 666
  else if n = 223 then Result := 669
  else if n = 224 then Result := 672
  else if n = 225 then Result := 675
  else if n = 226 then Result := 678
  else if n = 227 then Result := 681
  else if n = 228 then Result := 684
  else if n = 229 then Result := 687
  else if n = 230 then Result := 690
  else if n = 231 then Result := 693
  else if n = 232 then Result := 696
  else if n = 233 then Result := 699
  else if n = 234 then Result := 702
  else if n = 235 then Result := 705
  else if n = 236 then Result := 708
  else if n = 237 then Result := 711
  else if n = 238 then Result := 714
  else if n = 239 then Result := 717
  else Result := -1;
end;

function Deep: Integer;
begin
  Result := ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1 + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2) + 3) + 4) + 5) + 6) + 0) + 1) + 2);
end;

procedure Main;
var i: Integer;
begin
  WriteLn(Abs(Three), ' ', Sqr(Three), ' ', Abs(Half):0:2, ' ', Sqr(Half):0:2);
  WriteLn(BoolToStr(True), ' ', BoolToStr(False), ' ', BoolToStr(True, True));
  WriteLn(Branch(0), ' ', Branch(117), ' ', Branch(239), ' ', Branch(240));
  WriteLn(Deep);
  WriteLn('first ', Loud('second'), ' third ', Loud('fourth'));
  Write('no line end ', Loud('x'));
  WriteLn;
  for i := 0 to 3 do
    try
      case i of
        0: WriteLn(StrToInt('42'));
        1: WriteLn(StrToInt('  42'));
        2: WriteLn(StrToInt('42  '));
        3: WriteLn(StrToIntDef('7 ', -1), ' ', StrToIntDef(' 7', -1));
      end;
    except
      on E: EConvertError do WriteLn(E.ClassName, ' for case ', i);
    end;
  WriteLn(IncludedGreeting('corpus'));
end;
