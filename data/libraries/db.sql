-- Start-up library: the edition record and the unit list. The full sample
-- library content is generated from its own sources.
CREATE TABLE Variants (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT COLLATE NOCASE
);
INSERT INTO Variants (name) VALUES ('通信定额2017');

CREATE TABLE list_dw (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    单位 TEXT COLLATE NOCASE
);
INSERT INTO list_dw (单位) VALUES
    ('m'), ('百米'), ('千米'), ('km'), ('千米条'), ('个'), ('处'), ('块'), ('套'), ('台'),
    ('架'), ('端'), ('芯'), ('条'), ('座'), ('根'), ('组'), ('米条'), ('100m'), ('站');

CREATE TABLE dek (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    定额编号 TEXT COLLATE NOCASE,
    定额名称 TEXT COLLATE NOCASE
);
