-- Tables of a user's database file.dat. Each label table has exactly the columns of its
-- record table, in the same order, so whole rows can be copied across.
-- Column types: TEXT for texts (compared without regard to case, as the register always did),
-- DATETIME for dates stored as 'yyyy-MM-dd HH:mm:ss' text, INTEGER for list positions.
-- The row identity is SQLite's rowid; there is no visible key column.

CREATE TABLE infile (
  filetype TEXT COLLATE NOCASE,
  inceptno TEXT COLLATE NOCASE,
  inceptdate DATETIME,
  originalno TEXT COLLATE NOCASE,
  filename TEXT COLLATE NOCASE,
  issuedepart TEXT COLLATE NOCASE,
  issuedate DATETIME,
  issueman TEXT COLLATE NOCASE,
  inceptman TEXT COLLATE NOCASE,
  share TEXT COLLATE NOCASE,
  brief TEXT COLLATE NOCASE,
  topicword TEXT COLLATE NOCASE,
  fileclass TEXT COLLATE NOCASE,
  sign TEXT COLLATE NOCASE,
  signcontent TEXT COLLATE NOCASE,
  performman TEXT COLLATE NOCASE,
  pages TEXT COLLATE NOCASE,
  localyear TEXT COLLATE NOCASE,
  firsttypeindex INTEGER,
  secondtypeindex INTEGER,
  SecretLevel TEXT COLLATE NOCASE,
  UrgentLevel TEXT COLLATE NOCASE,
  Attachments TEXT COLLATE NOCASE,
  DealResult TEXT COLLATE NOCASE
);

CREATE TABLE outfile (
  filetype TEXT COLLATE NOCASE,
  issueno TEXT COLLATE NOCASE,
  issuedate DATETIME,
  issuedepart TEXT COLLATE NOCASE,
  draftsman TEXT COLLATE NOCASE,
  inceptunit TEXT COLLATE NOCASE,
  fileclass TEXT COLLATE NOCASE,
  filename TEXT COLLATE NOCASE,
  topicword TEXT COLLATE NOCASE,
  share TEXT COLLATE NOCASE,
  brief TEXT COLLATE NOCASE,
  ratifier TEXT COLLATE NOCASE,
  "ratify-content" TEXT COLLATE NOCASE,
  performman TEXT COLLATE NOCASE,
  issueman TEXT COLLATE NOCASE,
  inceptman TEXT COLLATE NOCASE,
  pages TEXT COLLATE NOCASE,
  Copyto TEXT COLLATE NOCASE,
  AnnexTopic TEXT COLLATE NOCASE,
  AnnexNo TEXT COLLATE NOCASE,
  AnnexPages TEXT COLLATE NOCASE,
  copyshare TEXT COLLATE NOCASE,
  localyear TEXT COLLATE NOCASE,
  firsttypeindex INTEGER,
  secondtypeindex INTEGER,
  secretlevel TEXT COLLATE NOCASE,
  urgentlevel TEXT COLLATE NOCASE,
  Attachments TEXT COLLATE NOCASE,
  DealResult TEXT COLLATE NOCASE
);

CREATE TABLE drawing (
  specialist TEXT COLLATE NOCASE,
  drawinglocation TEXT COLLATE NOCASE,
  drawingno TEXT COLLATE NOCASE,
  drawingname TEXT COLLATE NOCASE,
  drawingver TEXT COLLATE NOCASE,
  incopy TEXT COLLATE NOCASE,
  inpages TEXT COLLATE NOCASE,
  indate DATETIME,
  drawingfrom TEXT COLLATE NOCASE,
  inceptunit TEXT COLLATE NOCASE,
  inceptcopy TEXT COLLATE NOCASE,
  inceptpages TEXT COLLATE NOCASE,
  inceptdate TEXT COLLATE NOCASE,
  inceptman TEXT COLLATE NOCASE,
  inceptbrief TEXT COLLATE NOCASE,
  signman TEXT COLLATE NOCASE,
  cancellationinfo TEXT COLLATE NOCASE,
  localyear TEXT COLLATE NOCASE,
  requisitionno TEXT COLLATE NOCASE,
  originalrequisitionno TEXT COLLATE NOCASE,
  issueman TEXT COLLATE NOCASE,
  firsttypeindex INTEGER,
  secondtypeindex INTEGER,
  briefinfo TEXT COLLATE NOCASE,
  callbackinfo TEXT COLLATE NOCASE,
  signedby TEXT COLLATE NOCASE,
  signeddate TEXT COLLATE NOCASE,
  signedcontent TEXT COLLATE NOCASE
);

-- The label tables labelofinfile, labelofoutfile and labelofdrawing are created by the build
-- from the statements above, with the table name changed, so they can never drift apart.

-- Lookups by record number (number-taken checks, view, batch print) and the class tree: the
-- tree's indexes hold every column the tree reads (year, class, number, name), so its queries
-- never read the table. The drawing tree's indexes, one per grouping, hold what its categories
-- and leaves read (position, name, number, requisition number, cancellation note). The program
-- creates them in older files at a start (src/core/LaterIndexes). The requisition numbers by
-- their stem (the number without its trailing digits) and length serve the proposal of the
-- next one: the numbers that carry a serial after the prefix share the prefix's stem, and
-- serials of one length compare as their text does.
CREATE INDEX infile_inceptno ON infile (inceptno);
CREATE INDEX infile_tree ON infile (localyear, firsttypeindex, secondtypeindex, inceptno, filename);
CREATE INDEX outfile_issueno ON outfile (issueno);
CREATE INDEX outfile_tree ON outfile (localyear, firsttypeindex, secondtypeindex, issueno, filename);
CREATE INDEX drawing_requisitionno ON drawing (requisitionno);
CREATE INDEX drawing_requisition_serial ON drawing (rtrim(requisitionno, '0123456789') COLLATE NOCASE, length(requisitionno), requisitionno);
CREATE INDEX drawing_year ON drawing (localyear);
CREATE INDEX drawing_job ON drawing (firsttypeindex, drawingname, drawingno, requisitionno, cancellationinfo);
CREATE INDEX drawing_specialist ON drawing (secondtypeindex, drawingname, drawingno, requisitionno, cancellationinfo);
