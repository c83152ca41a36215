/* Tables for the tests of a commit whose answer is lost: invoice lines keyed by a
   generator in a trigger, a log without a key, and the fixture's CARI with its key in
   the record. */

CREATE GENERATOR GEN_FATURA_SATIR;

CREATE TABLE FATURA_SATIR (
  ID INTEGER NOT NULL PRIMARY KEY,
  STOK VARCHAR(40) NOT NULL,
  MIKTAR INTEGER
);

SET TERM ^ ;
CREATE TRIGGER FATURA_SATIR_ID FOR FATURA_SATIR BEFORE INSERT
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_FATURA_SATIR, 1);
END^
SET TERM ; ^

CREATE TABLE ISLEM_LOG (
  MESAJ VARCHAR(100),
  ADET INTEGER
);

COMMIT;
