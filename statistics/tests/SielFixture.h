/*
 * Builds student files for the import tests, together with the settings and lookups needed to read
 * them. One table of column positions serves both sides: it places each value when a line is made,
 * and it tells the tests where to look for that value afterwards. A pupil starts as field and
 * value pairs, becomes a list of cells, then a quoted line, then the bytes of a file with its
 * heading, and ends as a path in a temporary directory. A test can change the cells between two of
 * these steps to get the one irregular row it needs.
 */
#pragma once

// Student files of every layout, written by the tests: fictitious pupils, each
// field at the position the administration's layouts give it.

#include "core/base/DateParsing.h"
#include "statistics/SielImport.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>

namespace siel_test {

// The positions of the four layouts (ordinary, special, ProEco, fundamental),
// -1 where a layout has no such field, and the record's member fed by it.
struct PositionAttendue
{
    TChampSiel champ;
    int ordinaire, specialise, proEco, fondamental;
    // Null where there is no member to compare with the raw cell; the position test then checks
    // the column alone. A pointer to member lets one loop read a different field of the record on
    // each turn.
    QString TInfoSiel::*membre;
};

// The order of the rows matters to CellulesEleve because columns can coincide. In the special
// layout ClasseCode, SousClasse and TexteColonne all sit at 26, and in the fundamental one
// SousClasse and GrilleCode both sit at 19, so moving a row can change what such a cell contains.
inline const QList<PositionAttendue> &PositionsAttendues()
{
    using C = TChampSiel;
    // Positions count from 0 and must stay below ColonnesFichier for their layout, since they
    // index a line of that size: the highest ordinary position here is 131, for 135 columns.
    // Column 0 is not in the table because CellulesEleve writes the year there itself.
    static const QList<PositionAttendue> positions{
        {C::CodeImplantation, 2, 2, 1, 1, &TInfoSiel::CodeImplantation},
        {C::Matricule, 3, 3, 2, 2, &TInfoSiel::Matricule},
        {C::Sexe, 5, 5, 3, 5, &TInfoSiel::Sexe},
        {C::NaissanceDate, 6, 6, 4, 7, nullptr},
        {C::CodePaysNais, 7, 7, 5, 9, &TInfoSiel::CodePaysNais},
        {C::LieuNaissance, 8, 8, 6, 8, &TInfoSiel::LieuNaissance},
        {C::Nom, 10, 10, 7, 3, &TInfoSiel::Nom},
        {C::Prenom, 11, 11, 8, 4, &TInfoSiel::Prenom},
        {C::Adresse, 13, 13, 10, 12, &TInfoSiel::Adresse},
        {C::Numero, 14, 14, -1, 13, &TInfoSiel::Numero},
        {C::NumBoite, 15, 15, -1, -1, &TInfoSiel::NumBoite},
        {C::CodePostal, 16, 16, 11, 14, &TInfoSiel::CodePostal},
        {C::Localite, 17, 17, 12, 15, &TInfoSiel::Localite},
        {C::CodePays, 18, 18, 13, 16, &TInfoSiel::CodePays},
        {C::CodeNationalite, 19, 19, 9, 10, &TInfoSiel::CodeNationalite},
        {C::Niss, 20, 20, 14, 11, &TInfoSiel::Niss},
        {C::ClasseCode, 22, 26, 15, 18, &TInfoSiel::Reserve},
        {C::DateColonne1, 23, 23, -1, -1, &TInfoSiel::LibelleClasse},
        {C::InscriptionDate, 24, 24, 16, 17, nullptr},
        {C::DateColonne2, 25, 25, -1, -1, nullptr},
        {C::SousClasse, 26, 26, 17, 19, nullptr},
        {C::TexteColonne, 27, 26, -1, -1, &TInfoSiel::LibelleGrille},
        {C::NomResp, 28, 30, 18, 23, &TInfoSiel::NomResp},
        {C::PrenomResp, 29, 31, 19, 24, &TInfoSiel::PrenomResp},
        {C::QualiteResp, 30, 32, 20, 22, nullptr},
        {C::TelDomicile, 31, 33, 21, 27, &TInfoSiel::TelDomicile},
        {C::TelBureau, 32, 34, 22, 28, &TInfoSiel::TelBureau},
        {C::Telephone3, 33, 35, -1, -1, &TInfoSiel::Telephone3},
        {C::Mail, 34, 36, -1, 29, &TInfoSiel::Mail},
        {C::Resp2Nom, 35, 43, -1, 36, &TInfoSiel::Resp2Nom},
        {C::Resp2Prenom, 36, 44, -1, 37, &TInfoSiel::Resp2Prenom},
        {C::Resp2Qualite, 37, 45, -1, 35, &TInfoSiel::Resp2Qualite},
        {C::Resp2Telephone1, 38, 46, -1, 40, &TInfoSiel::Resp2Telephone1},
        {C::Resp2Telephone2, 39, 47, -1, 41, &TInfoSiel::Resp2Telephone2},
        {C::Resp2Telephone3, 40, 48, -1, -1, &TInfoSiel::Resp2Telephone3},
        {C::Resp2Mail, 41, 49, -1, 42, &TInfoSiel::Resp2Mail},
        {C::GrilleCode, 47, 56, 23, 19, nullptr},
        {C::CodeReligion, 50, 58, 24, 21, nullptr},
        {C::Langue1, 55, 63, 25, 20, nullptr},
        {C::Langue2, 56, 64, 26, -1, nullptr},
        {C::Langue3, 57, 65, 27, -1, nullptr},
        {C::Langue4, 58, 66, -1, -1, nullptr},
        {C::Langue5, 59, 67, -1, -1, nullptr},
        {C::Langue6, 60, 68, -1, -1, nullptr},
        {C::CodeIntExt, 61, 69, -1, 53, nullptr},
        {C::Resp2Adresse, 126, 50, -1, 43, &TInfoSiel::Resp2Adresse},
        {C::Resp2Numero, 127, 51, -1, 44, &TInfoSiel::Resp2Numero},
        {C::Resp2NumBoite, 128, 52, -1, -1, &TInfoSiel::Resp2NumBoite},
        {C::Resp2CodePostal, 129, 53, -1, 45, &TInfoSiel::Resp2CodePostal},
        {C::Resp2Localite, 130, 54, -1, 46, &TInfoSiel::Resp2Localite},
        {C::Resp2CodePays, 131, 55, -1, 47, &TInfoSiel::Resp2CodePays},
    };
    return positions;
}

inline int PositionDe(const PositionAttendue &p, TSourceSiel source)
{
    // There is no default label, so a compiler that checks enumerations can point out a layout
    // added later. The fundamental case leaves the switch and takes the final return.
    switch (source) {
    case TSourceSiel::Ordinaire:
        return p.ordinaire;
    case TSourceSiel::Specialise:
        return p.specialise;
    case TSourceSiel::ProEco:
        return p.proEco;
    case TSourceSiel::Fondamental:
        break;
    }
    return p.fondamental;
}

// The result -1 covers two cases: the layout has no such column, or the field is not in the table
// at all, as with TChampSiel::Annee. A caller that uses the result directly as an index must pick
// a field the layout has.
inline int PositionDe(TChampSiel champ, TSourceSiel source)
{
    for (const PositionAttendue &p : PositionsAttendues())
        if (p.champ == champ)
            return PositionDe(p, source);
    return -1;
}

// The number of columns each layout's file has in the tests.
inline int ColonnesFichier(TSourceSiel source)
{
    // The widths leave room after the last position of the table: 27 in the 30 cells of ProEco, 53
    // in the 90 of the fundamental file. The 120 of special teaching also take in column 117,
    // where the linked grids are expected.
    switch (source) {
    case TSourceSiel::Ordinaire:
        return 135;
    case TSourceSiel::Specialise:
        return 120;
    case TSourceSiel::ProEco:
        return 30;
    case TSourceSiel::Fondamental:
        break;
    }
    return 90;
}

using Eleve = QHash<TChampSiel, QString>;

// A valid pupil of the layout, of the school year beginning `annee`: born in
// 2010 (in 2021 for the fundamental school), at site 1, class "1 D1 1 C" A.
inline Eleve EleveValide(TSourceSiel source, int annee, int n)
{
    using C = TChampSiel;
    const bool proEco = source == TSourceSiel::ProEco;
    const bool fondamental = source == TSourceSiel::Fondamental;
    const QString numero = QString::number(n);
    // Formats follow the layout: for 2025 the enrolment date is "01/09/2025" in ProEco and
    // "2025/09/01" elsewhere, and ProEco has country codes where the others have names. With n = 1
    // the registration number is "M00001", or "70001-01" in the fundamental file, and the day of
    // birth is 02. As 1 + n % 28 stays between 1 and 28 for the numbers used, the date of birth is
    // a real one.
    Eleve e{
        {C::CodeImplantation, QStringLiteral("1")},
        {C::Matricule, fondamental ? QStringLiteral("7%1-01").arg(n, 4, 10, QChar(u'0'))
                                   : QStringLiteral("M%1").arg(n, 5, 10, QChar(u'0'))},
        {C::Sexe, n % 2 ? QStringLiteral("M") : QStringLiteral("F")},
        {C::NaissanceDate, fondamental ? QStringLiteral("2021/03/%1").arg(1 + n % 28, 2, 10, QChar(u'0'))
                                       : QStringLiteral("%1/04/2010").arg(1 + n % 28, 2, 10, QChar(u'0'))},
        {C::CodePaysNais, proEco ? QStringLiteral("BE") : QStringLiteral("Belgique")},
        {C::LieuNaissance, QStringLiteral("Namur")},
        {C::Nom, QStringLiteral("Elève%1").arg(numero)},
        {C::Prenom, QStringLiteral("Prénom%1").arg(numero)},
        {C::Adresse, QStringLiteral("Rue des Tilleuls")},
        {C::Numero, numero},
        {C::CodePostal, QStringLiteral("5000")},
        {C::Localite, QStringLiteral("Namur")},
        {C::CodePays, proEco ? QStringLiteral("BE") : QStringLiteral("Belgique")},
        {C::CodeNationalite, proEco ? QStringLiteral("BE") : QStringLiteral("Belgique")},
        {C::Niss, QStringLiteral("10040%1").arg(n, 6, 10, QChar(u'0'))},
        {C::ClasseCode, fondamental ? QStringLiteral("P1") : QStringLiteral("1 D1 1 C")},
        {C::InscriptionDate, fondamental || !proEco ? QStringLiteral("%1/09/01").arg(annee)
                                                    : QStringLiteral("01/09/%1").arg(annee)},
        {C::SousClasse, QStringLiteral("A")},
        {C::NomResp, QStringLiteral("Parent%1").arg(numero)},
        {C::PrenomResp, QStringLiteral("Claude")},
        {C::QualiteResp, proEco ? QStringLiteral("2") : QStringLiteral("mère")},
        {C::GrilleCode, fondamental ? QStringLiteral("A") : QStringLiteral("1C-LAT")},
        {C::CodeReligion, QStringLiteral("RC")},
        {C::Langue1, proEco ? QStringLiteral("N") : QStringLiteral("NL")},
        {C::CodeIntExt, QStringLiteral("O")},
    };
    // The year is a bare "2025" here and a full date, "15/09/2025", for ProEco below. A
    // fundamental pupil gets no Annee entry, so only the enrolment date tells its year.
    if (source == TSourceSiel::Ordinaire || source == TSourceSiel::Specialise)
        e.insert(C::Annee, QString::number(annee));
    if (proEco)
        e.insert(C::Annee, QStringLiteral("15/09/%1").arg(annee));
    return e;
}

// The line of a pupil: the fields at their positions, `extra` at theirs.
inline QStringList CellulesEleve(TSourceSiel source, const Eleve &e, const QHash<int, QString> &extra = {})
{
    // Every cell starts empty, so a field without a value still keeps its place and its separator
    // in the line.
    QStringList cellules(ColonnesFichier(source));
    if (source == TSourceSiel::ProEco || source == TSourceSiel::Ordinaire ||
        source == TSourceSiel::Specialise)
        cellules[0] = e.value(TChampSiel::Annee);
    // In the table's order: where two fields share a column, the later wins.
    for (const PositionAttendue &p : PositionsAttendues()) {
        // A field the pupil lacks must leave its cell alone. Otherwise TexteColonne, absent from a
        // valid pupil, would blank the "A" that SousClasse has just put in column 26 of a special
        // line.
        const int position = PositionDe(p, source);
        if (position >= 0 && e.contains(p.champ))
            cellules[position] = e.value(p.champ);
    }
    // Applied last, so these values replace any field in the same column. The keys are used as
    // indexes and must be lower than the layout's column count.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        cellules[it.key()] = it.value();
    return cellules;
}

// Only a cell with a separator or a quote is enclosed, and its inner quotes are doubled: Rue A;
// bloc "B" becomes "Rue A; bloc ""B""". The cell is copied first because replace() edits the
// string in place.
inline QString LigneFichier(const QStringList &cellules)
{
    QStringList champs;
    for (const QString &c : cellules)
        champs.append(
            c.contains(u';') || c.contains(u'"')
                ? QString(u'"' + QString(c).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"')
                : c);
    return champs.join(u';');
}

// A negative count means the layout's own width. An explicit one, such as 80, gives Col0 to Col79
// for a file of the wrong width.
inline QString EnteteFichier(TSourceSiel source, int colonnes = -1)
{
    QStringList titres;
    for (int i = 0; i < (colonnes < 0 ? ColonnesFichier(source) : colonnes); ++i)
        titres.append(QStringLiteral("Col%1").arg(i));
    return titres.join(u';');
}

// Writes the heading and the lines as UTF-8, or as the bytes given.
inline QString EcritFichier(const QTemporaryDir &dir, const QString &nom, const QByteArray &contenu)
{
    // The file closes when f goes out of scope, so its contents are written out before the caller
    // uses the path. WriteOnly truncates, which lets a test reuse a name. An empty path reports a
    // failed opening or a short write.
    const QString chemin = dir.filePath(nom);
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        return QString();
    return chemin;
}

// Lines end in CRLF, the last one included, and there is no byte order mark. Tests about encodings
// or other line ends assemble their own bytes instead.
inline QByteArray ContenuFichier(TSourceSiel source, const QList<QStringList> &lignes)
{
    QStringList texte{EnteteFichier(source)};
    for (const QStringList &l : lignes)
        texte.append(LigneFichier(l));
    return texte.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// Pupils 1 to n, all valid.
inline QList<QStringList> ElevesValides(TSourceSiel source, int annee, int n)
{
    QList<QStringList> lignes;
    // Special teaching: form 3, phase 2, type 8.
    const QHash<int, QString> specialite{{kSielColonneSpecialite, QStringLiteral("F3-PH2")},
                                         {kSielColonneType, QStringLiteral("T8")}};
    // Numbers start at 1, so pupil n is at index n - 1: the first line holds M00001 in the
    // ordinary layout.
    for (int i = 1; i <= n; ++i)
        lignes.append(CellulesEleve(source, EleveValide(source, annee, i),
                                    source == TSourceSiel::Specialise ? specialite : QHash<int, QString>()));
    return lignes;
}

// Both lookups answer an empty string for a label they don't know. That includes "BE", which
// ProEco pupils already carry, and "Namur", the birthplace of every valid pupil; the tests expect
// such files to be read without an error.
inline TReferentielsSiel ReferentielsDeTest()
{
    TReferentielsSiel r;
    r.codePays = [](const QString &libelle) {
        static const QHash<QString, QString> pays{{QStringLiteral("Belgique"), QStringLiteral("BE")},
                                                  {QStringLiteral("France"), QStringLiteral("FR")},
                                                  {QStringLiteral("Maroc"), QStringLiteral("MA")}};
        return pays.value(libelle);
    };
    r.commune = [](const QString &nom) {
        return nom == QStringLiteral("Namen") ? QStringLiteral("Namur") : QString();
    };
    return r;
}

// For 2025 the bounds are 1 September 2025 and 30 June 2026. The filters by site and by special
// teaching are not set here; a test that needs them changes the returned copy before it builds its
// TSiel.
inline TParametresSiel ParametresDeTest(const QString &source, int annee)
{
    TParametresSiel p;
    p.source = source;
    p.annee = annee;
    p.debutAnnee = MakeDate(1, 9, annee);
    p.finAnnee = MakeDate(30, 6, annee + 1);
    return p;
}

} // namespace siel_test
