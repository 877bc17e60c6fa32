#pragma once

#include "platform/TMemTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TCodesDocuments;
class TEcole;

// The data of the user list reports: one record per pupil of the year, one
// field per merge-field code (named by its NOM_CODE), filtered by a filter
// text and ordered by a list of field names, as the report manager shows,
// prints and exports them.

// The row-number column, the empty columns and the squares.
constexpr int kCodeNumeroLigne = 80;
constexpr int kCodeCase = 91;
// The meal and fee balances, computed on demand.
constexpr int kCodeSoldeRepas = 133;
constexpr int kCodeSoldeFrais = 134;

// A code's field in the report's data: its type and its width in characters.
struct TChampListeDef
{
    int code;
    TFieldType type;
    int taille;
};
// Every code that has a field, in code order.
const std::vector<TChampListeDef> &ChampsListeRapport();
// Null for a code without field.
const TChampListeDef *ChampListeRapport(int code);
// The shown width in characters: the text's size, 10 for dates and
// integers, 12 for amounts.
int LargeurChampListe(const TChampListeDef &champ);

// One filter condition's text: F is "[" + field + "]", each value trimmed and
// between single quotes (inner quotes doubled). "in" gives "(F = 'a' OR
// F = 'b')", "not in" "(F <> 'a' AND F <> 'b')", any other operator
// "F op 'values'" with the stored values text whole. Empty when the operator
// or the values are blank.
QString ExpressionFiltre(const QString &champ, const QString &operateur, const QString &valeurs);
// "=", "<", ">", "<>", "<=", ">=": one value only may be ticked.
bool EstOperateurComparaison(const QString &operateur);
// The ticked values as stored, and back (joined by commas: a value holding a
// comma comes back as two).
QString JoinValeurs(const QStringList &valeurs);
QStringList SplitValeurs(const QString &texte);

// The settings the report manager keeps for a field while it works.
struct TReglageChamp
{
    int code = 0;
    QString nom; // the field's name (NOM_CODE)
    QString titre;
    QString operateur1;
    QString valeurs1;
    QString expression1;
    QString operateur2;
    QString valeurs2;
    QString expression2;
    int position = -1;
    int largeur = 0;
    bool filtre = false; // the field's filter mark
};
// Builds every field's expressions again from its operators and values
// (first condition, then second), stores them, and gives the filter: the
// expressions joined by " AND ".
QString RecalculeFiltre(std::vector<TReglageChamp *> &champs);
// The stored expressions of every field with a first one, each followed by
// its second when it has one, joined by " AND ".
QString ReconstruitFiltre(const std::vector<TReglageChamp *> &champs);

// A filter text of the forms above, read once and asked per record. Texts
// compare exactly as shown; with "<", ">", "<=", ">=" dates compare as dates
// and numbers as numbers, texts in the French order, and an empty value
// satisfies none of them. An empty value is the empty text for "=" and "<>".
class TFiltreRapport
{
public:
    TFiltreRapport();
    ~TFiltreRapport();
    TFiltreRapport(TFiltreRapport &&) noexcept;
    TFiltreRapport &operator=(TFiltreRapport &&) noexcept;
    // Raises Exception (French) for a text that is not of those forms or a
    // field the table does not have.
    static TFiltreRapport Compile(const QString &texte, const TMemTable &table,
                                  const std::function<int(const QString &)> &champ = {});
    bool IsEmpty() const;
    bool Accepte(const TMemTable &table, int ligne) const;

    struct Noeud;

private:
    std::unique_ptr<Noeud> m_racine;
};

// The report's data: the table, the filter and the order. Fields are known
// by the codes' names (NOM_CODE); the table itself names them "C" and the
// code, plain upper-case texts that its lookups take at once.
class TDonneesRapport
{
public:
    // ELEVE_ID and one field per code of the catalogue that has a field
    // (codes of the same name share one), in code order; every record goes.
    void Definit(const TCodesDocuments &codes);
    TMemTable &Table() { return m_table; }
    const TMemTable &Table() const { return m_table; }
    // The table's field of a code's name (or of a name of the table itself);
    // -1 when there is none.
    int Champ(const QString &nom) const;
    // The table's field name of a code, as the year's filling asks for it;
    // empty for a code without field.
    QString NomChampCode(int code) const;
    // The year's pupils into the records (the balances are apart).
    void Remplit(TEcole &ecole, bool avecSortis);
    // Empties the records (the fields stay).
    void Vide();

    // Raises Exception when the text cannot be read; the previous filter stays.
    void SetFiltre(const QString &texte);
    const QString &Filtre() const { return m_filtreTexte; }
    // Field names joined by ";", ascending; unknown names are skipped.
    void SetOrdre(const QString &noms);
    const QString &Ordre() const { return m_ordre; }
    // Filter and order applied again (after a change of records).
    void Applique();

    // Records in the current filter and order.
    int Count() const { return int(m_vue.size()); }
    int Ligne(int position) const { return m_vue[std::size_t(position)]; }
    // The field's text as shown: dates dd/mm/yyyy, amounts with two
    // decimals; empty for none.
    QString Texte(int ligne, int champ) const;
    QString Texte(int ligne, const QString &nom) const;
    // The field's distinct trimmed non-empty texts in the order they first
    // come in the records (all of them, whatever the filter).
    QStringList ValeursDistinctes(const QString &nom) const;

private:
    void Trie();

    TMemTable m_table;
    QStringList m_noms;
    QHash<QString, int> m_parNom;     // NOM_CODE -> field
    std::vector<QString> m_nomsCodes; // code -> the table's field name
    QString m_filtreTexte;
    TFiltreRapport m_filtre;
    QString m_ordre;
    std::vector<int> m_filtres; // the records the filter keeps, in the table's order
    std::vector<int> m_vue;     // the same, in the current order
};

// A column of the list as shown: the field and its title.
struct TColonneRapport
{
    QString nom;   // the field
    QString titre; // "N°" prints the record's position
};

// The records in the current order and filter, one cell a column: the
// trimmed text, or the position from 1 for a column titled "N°".
QList<QStringList> CellulesRapport(const TDonneesRapport &donnees, const QList<TColonneRapport> &colonnes);

// Group rows for the print: a row of blanks (" ") before each change of the
// value of column `colonneGroupe`, and one after the last row, with the marker
// in the last column: "`Total : " with totals and one group a page, "`" for
// one group a page, "Total : " for totals, followed by the finished group's
// row count when totals are asked (the back-quote makes the builder start a
// new page after the group). Without either option the rows are unchanged.
QList<QStringList> InsereLignesGroupes(const QList<QStringList> &lignes, int colonneGroupe, bool totaux,
                                       bool pageParGroupe);

// The semicolon file: UTF-8 with its byte-order mark, CR LF, the titles on
// the first line; a cell holding ";", a double quote, a CR or an LF goes
// between double quotes with its quotes doubled, so columns never shift.
QByteArray ContenuCsv(const QStringList &titres, const QList<QStringList> &lignes);
// Written whole or not at all (an existing file is replaced only by a
// complete one); false with the reason in French.
bool EcritFichierCsv(const QString &chemin, const QStringList &titres, const QList<QStringList> &lignes,
                     QString &erreur);
// A spreadsheet (xlsx) whose every cell is text ("@"): titles in row 1, the
// records from row 2, empty cells left out. False with the reason in French.
bool EcritClasseurXlsx(const QString &chemin, const QStringList &titres, const QList<QStringList> &lignes,
                       QString &erreur);
// A new file name for a spreadsheet export, in the user's private exports
// folder (its records may hold family data).
QString NouveauFichierExport(const QString &suffixe);

// Opens a file with the desktop's application for its type; tests replace it.
using TOuvreurFichier = std::function<bool(const QString &chemin)>;
void SetOuvreurFichier(TOuvreurFichier ouvreur);
bool OuvreFichier(const QString &chemin);

// The meal and fee balances (codes 133 and 134) into the report's records,
// each into the field `nomChamp` names for its code; installed by the fee
// module. Without it the balances stay empty and this returns false.
using TRemplisseurSoldes = std::function<void(TEcole &ecole, TMemTable &donnees, bool avecSortis,
                                              const std::function<QString(int)> &nomChamp)>;
void SetRemplisseurSoldesRapport(TRemplisseurSoldes remplisseur);
bool RemplitSoldesRapport(TEcole &ecole, TDonneesRapport &donnees, bool avecSortis);
