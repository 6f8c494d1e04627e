-- The settings database qdsy.sys as shipped: the user's preferences and history.
CREATE TABLE xtb (
    mc TEXT COLLATE NOCASE,
    "set" TEXT
);
CREATE TABLE filelist (
    id INTEGER,
    mc TEXT COLLATE NOCASE,
    path TEXT,
    timer TEXT
);
CREATE TABLE filegl (
    file TEXT COLLATE NOCASE
);

INSERT INTO xtb (mc, "set") VALUES
    ('定额库', 'db'),
    ('保存编号', '1'),
    ('浏览', ''),
    ('施工单位', ''),
    ('编制人', ''),
    ('XP', '2');

INSERT INTO filegl (file) VALUES ('空白工程');
