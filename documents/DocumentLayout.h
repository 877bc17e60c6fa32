#pragma once

// The built-in documents' layouts: letters and attestations (one page a
// record: letterhead, title, paragraphs, date, signature) and lists (a
// heading on every page, ruled tables whose column titles repeat on every
// page, page numbers). Texts hold [Name] values; the builder only places
// them, as JSON templates of the report engine.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The letterhead's values, each a template text; an empty one is left out.
struct TLetterhead
{
    QString Nom; // bold, first line
    QString Adresse;
    QString Localite; // postal code and locality
    QString Telephone;
    QString Fase;
    QString Partenaire; // a second school line (a cooperating school)
    bool Logo = true;   // the picture view "MyLogo"
    QString Courriel;   // after the phone
};

// A captioned box of a form: the caption on grey, the value framed beside;
// a wide one takes the whole row.
struct TLayoutField
{
    QString Libelle;
    QString Texte;
    bool Large = false;
};

// One column of a ruled table: its title, its cell text, its width in mm;
// a photo column holds the picture view "MyPic" instead of a text.
struct TLayoutColumn
{
    QString Titre;
    QString Texte;
    double Mm = 20;
    bool Photo = false;
    bool Right = false; // amounts and numbers
};

// A ruled total row: the caption right-aligned over the columns but the
// last, the value in the last.
struct TLayoutTotal
{
    QString Libelle;
    QString Valeur;
};

class TDocumentLayout
{
public:
    TDocumentLayout(const QString &name, const QString &title, bool landscape = false);

    // Letters: one page a record of `dataset` (none: a single page).
    void Letter(const QString &dataset, const TLetterhead &head);
    // `when`: the block prints only when that text expands to something
    // (a caption with a blank value prints nothing and leaves no gap).
    void Paragraph(const QString &text, bool bold = false, const QString &when = QString());
    // A line of a detail list under a paragraph, closer than paragraphs.
    void Detail(const QString &text, const QString &when = QString());
    // The addressee's lines at the right under the letterhead, where a
    // window envelope shows them; blank lines close up.
    void Recipient(const QStringList &lines);
    // Ruled lines after the blocks so far: a heading row a record of
    // `sectionDataset`, a row a record of `lineDataset` (the column titles
    // above the first section), each section closed by `sectionTotal`, and
    // `total` after the last one; blocks added afterwards follow it.
    void Lines(const QString &sectionDataset, const QString &sectionText, const QString &lineDataset,
               const QList<TLayoutColumn> &columns, const TLayoutTotal &sectionTotal,
               const TLayoutTotal &total);
    // "Fait à [Commune], le [Date]." under the body.
    void DatePlace(const QString &text);
    // The head's block: the function line, then the names, room to sign between.
    void Signature(const QString &function, const QString &names);
    // Several signatures side by side (function, names), room to sign under each.
    void Signatures(const QList<std::pair<QString, QString>> &zones);
    // A section heading of a form: bold on a grey bar.
    void Heading(const QString &text);
    // Captioned boxes, `perRow` a row (wide ones alone on theirs).
    void Fields(const QList<TLayoutField> &fields, int perRow);
    // A ruled grid of `rows` rows filled by hand; "%1" in a column's text is
    // the row number (1 up), so each cell can name its own value.
    void Grid(const QList<TLayoutColumn> &columns, int rows);
    // A caption and one framed box a character: [prefix1] .. [prefix<count>].
    void Boxes(const QString &caption, const QString &prefix, int count);
    // "caption   OUI / NON": for [value] "1" OUI bold and NON struck through
    // in grey, for "0" the reverse, blank the plain choice. The report must
    // carry ChoiceVariables().
    void Choice(const QString &caption, const QString &value);
    static QStringList ChoiceVariables();
    // The rich-text view "MyRTF<index>", the width of the page, stretching.
    void RichText(int index);

    // Lists: the heading of every page, then one group a master record
    // (its heading text, a new page each) and a ruled row a detail record.
    void List(const TLetterhead &head, const QString &rightHeading);
    // A line under the list's title (a period, an edition date).
    void Subtitle(const QString &text);
    // No master dataset: the rows are the records of `detailDataset`, no group rows.
    void Table(const QString &masterDataset, const QString &groupText, const QString &detailDataset,
               const QList<TLayoutColumn> &columns, double rowMm);
    // The table's rows shaded light grey every other line (the report fills
    // its views named "Ombre...").
    void ShadeRows() { m_shade = true; }
    // A ruled total row under the table, once after all rows.
    void Summary(const TLayoutTotal &total);

    QByteArray Json() const;

    // Printable width in report units.
    double Width() const;

private:
    struct Block
    {
        QString text;
        bool bold = false;
        int kind = 0; // 0 paragraph, 1 date, 2 signature, 3 detail line, then the forms' kinds
        QString second;
        QString when;
        QList<TLayoutField> fields;
        QList<TLayoutColumn> columns;
        QList<std::pair<QString, QString>> zones;
        int count = 0;
    };
    // The bands of a form block (heading, fields, grid, boxes, choice, rich
    // text, signatures), chained in order; the first is named Bloc<index + 1>.
    QList<QJsonObject> FormBands(const Block &b, qsizetype index, double width) const;

    QString m_name, m_title;
    bool m_landscape;
    bool m_list = false;
    QString m_dataset, m_rightHeading;
    TLetterhead m_head;
    QList<Block> m_blocks;
    QString m_master, m_group, m_detail;
    QList<TLayoutColumn> m_columns;
    double m_rowMm = 8;
    bool m_shade = false;
    QStringList m_recipient;
    QString m_subtitle;
    qsizetype m_linesAt = -1; // blocks from there follow the lines
    QString m_sectionDataset, m_sectionText, m_lineDataset;
    TLayoutTotal m_sectionTotal, m_total, m_summary;
};

// "Le Directeur", or "La Directrice" for the head's title code 2 (SexeDir).
QString DirectionTitle(int sexeDir);

// The template a built-in document prints with: the school's own layout of
// that name when it stored one (DOCUMENT_QUIO, a custom row whose label is
// the name and whose layout reads), else the built-in one.
QByteArray SchoolOrBuiltInTemplate(const QString &name, const QByteArray &builtIn);
