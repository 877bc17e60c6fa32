/*
 * Turns a school year's pupils into semicolon-separated rows, either several certificate rows or
 * one row per pupil, and writes rows as a Windows-1252 file. ConstruitFichierReseau loads the
 * year's data once, reads each pupil into a flat TEleveStatistique, filters him and passes him to
 * a row builder; the caller writes the result separately. The builders and code functions use that
 * structure and the context without touching the database, so whatever needs a query or a card
 * must be gathered during the reading. Fields are positional: a value that does not apply is
 * written empty, not left out.
 */
#include "statistics/StatistiquesReseau.h"
#include "statistics/TextesStatistiques.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/Class_Grille.h"
#include "model/school/Class_Pays.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_CadreWBE.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// No separators, with leading zeros: 5 March 2024 gives "05032024".
QString ResDdmmyyyy(TDateTime jour)
{
    return jour.ToDate().toString(QStringLiteral("ddMMyyyy"));
}

// Decides both the CE2D rows of the certificate file and the "O" of field 27 in the pupil file, so
// a new fourth-year code must be added here to reach the two.
bool ResClasseQuatrieme(const QString &classeCode)
{
    return StatParmi(classeCode, {"1 D2 4 G", "1 D2 4 P", "1 D2 4 TQ", "1 D2 4 TT", "1 DQ 4 P", "1 DQ 4 TQ",
                                 "1 DQ 4C P", "1 DQ 4C TQ", "R D2 4 P", "R D2 4 TQ", "R DQ 4 P", "R DQ 4 TQ",
                                 "R DQ 4C P", "R DQ 4C TQ", "1 DQ C2D P", "1 DQ C2D T"});
}

// Governs the CESS rows through ResStatutCess. The pupil file does not use this list: its fields
// 31 to 33 go by the study code.
bool ResClasseCess(const QString &classeCode)
{
    return StatParmi(classeCode,
                    {"1 D3 6 G", "1 D3 6 TQ", "1 D3 6 TT", "1 D3 7 P", "1 D3 7B P", "1 DQ 6 TQ", "1 DQ 7 P",
                     "R D3 6 TQ", "R DQ 6 TQ", "R D3 7B P", "1 D3 DFP 7", "1 D3 3C TQ", "R D3 3 C T"});
}

// The trailing blank of "1 D1 2D " is part of the code.
bool ResClasseCe1d(const QString &classeCode)
{
    return StatParmi(classeCode, {"1 D1 2C", "1 D1 2D ", "1 D1 2S", "G12", "G13"});
}

bool ResClasseDaspa(const TEleveStatistique &e)
{
    return e.ClasseCode.contains(QLatin1String("DASPA"));
}

// Looks for a certificate of the pupil's present class and grid, so one obtained in another class
// is ignored. Blanks are trimmed on the pupil's side only; the certificate's grid code is compared
// as stored. The pointer leads into `e.Certificats` and lasts as long as that list is unchanged.
const TCertificatStatistique *ResCertificatClasse(const TEleveStatistique &e, int type)
{
    for (const TCertificatStatistique &c : e.Certificats)
        if (c.TypeCertificat == type && c.ClasseCode == e.ClasseCode &&
            c.GrilleCode == e.GrilleCode.trimmed())
            return &c;
    return nullptr;
}


// The free date wins over the dispense here, the reverse of ResLibreDispense: a pupil with both
// has "L" as his situation but an empty orientation.
QString ResSituation(const TEleveStatistique &e)
{
    if (e.DateLibre)
        return QStringLiteral("L");
    return e.DispenseCg ? QStringLiteral("D") : QStringLiteral("R");
}

// Only "M" is translated, to "H"; another value goes out unchanged.
QString ResSexe(const TEleveStatistique &e)
{
    return e.Sexe == QLatin1String("M") ? QStringLiteral("H") : e.Sexe;
}

QString ResNationalite(const TEleveStatistique &e)
{
    // Zero is what the reading leaves when the nationality has no numeric code.
    return e.CodeNationalite == 0 ? QStringLiteral("999") : QString::number(e.CodeNationalite);
}

QString ResOuTiret(const QString &texte)
{
    // Only an empty text gets the dash; a text made of blanks is written as it is.
    return texte.isEmpty() ? QStringLiteral("-") : texte;
}

// The option code as a field: its own ";" is the separator the row adds.
QString ResChampOption(const QString &code)
{
    // The marker "erreur" must not reach the file and becomes an empty field. "AB;" gives "AB",
    // and the lone ";" of classes without an option gives an empty field too.
    if (code == QLatin1String("erreur"))
        return {};
    return code.endsWith(QLatin1Char(';')) ? code.chopped(1) : code;
}

// Step 6 of the outcome, applied again to the pupil file's last fields.
QString ResLibreDispense(const TEleveStatistique &e, const QString &valeur)
{
    // The order matters: the dispense comes last, so it empties the value even for a pupil with a
    // free date.
    QString v = valeur;
    if (e.DateLibre)
        v = QStringLiteral("L");
    if (e.DispenseCg)
        v.clear();
    return v;
}

// `attestation`: the certificate rows' variant; `programme37`: the pupil
// file's first field, which counts 28 and 29 too.
QString ResOrientation(const TEleveStatistique &e, bool attestation, bool champ37 = false)
{
    // Successive assignments in which a later test replaces an earlier one: type 9 is in both
    // lists and ends as "C". A type found in no test leaves the value empty, and type 3, the
    // postponed decision, gives "2".
    const int t = e.TypeResultat;
    QString v;
    if (StatParmi(t, {1, 5, 8, 9, 11, 14, 18, 20, 21, 23}) || (champ37 && t == 28))
        v = QStringLiteral("A");
    if (StatParmi(t, {4, 7, 9, 10, 13, 16, 19, 22, 24, 25, 26, 27}) || (champ37 && t == 29))
        v = QStringLiteral("C");
    if (t == 3)
        v = QStringLiteral("2");
    if (t == 2)
        v = GetAobFamily(e.RestrictionsFormeSection);
    if (t == 0)
        v.clear();
    v = ResLibreDispense(e, v);
    // These overrides come after ResLibreDispense on purpose of order: in the certificate rows a
    // DASPA pupil keeps "DASPA" even when he has a free date or a dispense, and types 28 and 29
    // count in the four listed fifth-year classes.
    if (attestation) {
        if (ResClasseDaspa(e))
            v = QStringLiteral("DASPA");
        if (StatParmi(e.ClasseCode, {"R DQ 5 P", "R DQ 5 TQ", "1 DQ 5 TQ", "1 DQ 5 P"})) {
            if (t == 28)
                v = QStringLiteral("A");
            else if (t == 29)
                v = QStringLiteral("C");
        }
    }
    return v;
}

// Gives the decision as seen from one session, or the last one for session 0. A result obtained in
// the second session implies a postponement in the first, hence the 3. With Resultat 2 and
// TypeResultat 1, sessions 1, 2 and 0 give 3, 1 and 1, which ResCode turns into A, O, O.
int ResDecisionSession(const TEleveStatistique &e, int session)
{
    if (session == 1)
        return e.Resultat == 1 ? e.TypeResultat : (e.Resultat == 2 ? 3 : 0);
    if (session == 2)
        return e.Resultat == 2 ? e.TypeResultat : 0;
    return e.TypeResultat;
}

// Answers for the session in which the result was recorded and is empty for the other one. A pupil
// without a decision must leave here, since the last line would otherwise report him as "N".
QString ResStatutCess(const TEleveStatistique &e, int session)
{
    if (!ResClasseCess(e.ClasseCode) || e.Resultat != session || e.TypeResultat == 0)
        return {};
    if (e.TypeResultat == 1)
        return QStringLiteral("O");
    return e.TypeResultat == 3 ? QStringLiteral("A") : QStringLiteral("N");
}

// The lists are tried in the order O, A, N, and a decision in none of them gives an empty field.
// An empty list for A keeps a postponement out of a final-result field.
QString ResCode(int decision, std::initializer_list<int> o, std::initializer_list<int> a,
                std::initializer_list<int> n)
{
    if (StatParmi(decision, o))
        return QStringLiteral("O");
    if (StatParmi(decision, a))
        return QStringLiteral("A");
    if (StatParmi(decision, n))
        return QStringLiteral("N");
    return {};
}

QString ResPourcentage(const TBulletinEleveMatiere *ligne)
{
    QString texte;
    ligne->GetPourcentagePeriode(texte);
    return texte;
}

// Subjects are recognised by their labels in the first period, and their percentages are read in
// the fourth by MATIEREID. No card or no period gives nullopt; a card with fewer than four periods
// gives four empty texts.
std::optional<std::array<QString, 4>> ResLirePourcentages(TEleve &eleve)
{
    // French, mathematics, language, science; slots filled in the order
    // mathematics, French, science, language.
    std::array<QString, 4> valeurs;
    try {
        TBulletinEleve *carte = eleve.GetBulletin();
        if (!carte)
            return std::nullopt;
        TBulletinElevePeriodes *periodes = carte->GetPeriodes();
        if (!periodes || periodes->Count() < 1)
            return std::nullopt;
        TBulletinEleveMatieres *premiere = periodes->GetItem(0)->GetMatieres();
        TBulletinEleveMatieres *quatrieme =
            periodes->Count() >= 4 ? periodes->GetItem(3)->GetMatieres() : nullptr;
        // A slot belongs to the first line recognised for it. It is marked as taken even if the
        // fourth period lacks that subject, so a later line with a similar label does not replace
        // it.
        std::array<bool, 4> pris{};
        for (int i = 0; i < premiere->Count(); ++i) {
            const TBulletinEleveMatiere *ligne = premiere->GetItem(i);
            const int slot = GetSubjectSlot(ligne->GetLibelleMatiere(), pris);
            if (slot >= 0) {
                pris[size_t(slot)] = true;
                if (quatrieme)
                    for (int j = 0; j < quatrieme->Count(); ++j)
                        if (quatrieme->GetItem(j)->MATIEREID == ligne->MATIEREID) {
                            valeurs[size_t(slot)] = ResPourcentage(quatrieme->GetItem(j));
                            break;
                        }
            }
        }
    } catch (const std::exception &) {
        // A card that cannot be read leaves the remaining slots empty.
    }
    return valeurs;
}

// Looks through the pupil's studies of all years, not just the current one.
// GetCertificateClassCode uses the answer to choose between the TQ and P endings of "1 DQ DFP 6".
bool ResSuitDq6Tq(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT COUNT(*) AS NB FROM ETUDES WHERE ELEVE_ID = :iEleve AND CLASSE_CODE = '1 DQ 6 TQ'"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("NB")).AsInteger() > 0;
}

// True as soon as one pupil of the same class and sub-class has a result that year.
// BuildCertificateRows relies on it to write "L" for a free pupil who has no result himself.
bool ResDecisionDansClasse(int annee, const QString &classeCode, const QString &sousClasse)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT COUNT(*) AS NB FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND "
                       "CLASSE_CODE = :sClasse AND SOUS_CLASSE = :sSousClasse AND RESULTAT IS NOT NULL"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(sousClasse);
    q.Open();
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("NB")).AsInteger() > 0;
}

} // namespace

int GetSubjectSlot(const QString &libelle, const std::array<bool, 4> &pris)
{
    // A taken slot is skipped and the label is tried against the next ones. "Langue française"
    // goes to French first, but to the language slot (2) once French is taken; "Néerlandais" is
    // caught by "ERLAND". The result -1 means the line is not used.
    const QString l = libelle.toUpper();
    // Tried in the order mathematics, French, science, language.
    if (!pris[1] && l.contains(QLatin1String("MATH")))
        return 1;
    if (!pris[0] && StatContient(l, {"FRAN", "MATERNEL"}))
        return 0;
    if (!pris[3] && l.contains(QLatin1String("SCIEN")))
        return 3;
    if (!pris[2] && StatContient(l, {"LANG", "LM", "LG", "L.M.", "MODERN", "ERLAND"}))
        return 2;
    return -1;
}

// The filter shared by both files. A pupil without a class is rejected here, so the class fields
// left at their defaults do not reach a row of these files.
bool EleveStatistiqueRetenu(const TEleveStatistique &e)
{
    return e.AClasse && e.TypeEnseignement != 10 && e.TypeEnseignement != 11 && !e.Sorti && !e.IntegreDaspa;
}

// The certificate file also asks for an identifier: either the Matricule or the NumeroCti is
// enough.
bool EleveFichierCertificatsRetenu(const TEleveStatistique &e)
{
    return EleveStatistiqueRetenu(e) && (!IsBlank(e.Matricule) || !IsBlank(e.NumeroCti));
}

// Starts from a table by level and teaching type, then applies exceptions in sequence, each
// replacing what came before, so their order is part of the result. Level 6 with type 3 gives
// "D36TQ". A combination that nothing covers gives an empty code. `age` selects the variant for
// the administration's file.
QString GetStudyCode(const TEleveStatistique &e, int annee, bool age)
{
    const QString &cc = e.ClasseCode;
    const int n = e.Niveau, t = e.TypeEnseignement;
    QString code;
    // Leaves `code` untouched when the teaching type is not in the table, so unknown types stay
    // empty.
    auto type = [&](std::initializer_list<std::pair<int, const char *>> table) {
        for (const auto &[ty, c] : table)
            if (t == ty)
                code = QLatin1String(c);
    };
    switch (n) {
    case 1:
        type({{6, "D11C"}, {8, "D11D"}});
        break;
    case 2:
        type({{6, "D12C"}, {8, "D12D"}, {7, "D12S"}, {9, "D12DS"}});
        break;
    case 3:
        type({{3, "D23TQ"}, {4, "D23TT"}, {2, "D23P"}, {1, "D23G"}});
        break;
    case 4:
        type({{3, "D24TQ"}, {4, "D24TT"}, {2, "D24P"}, {1, "D24G"}});
        break;
    case 5:
        type({{3, "D35TQ"}, {4, "D35TT"}, {2, "D35P"}, {1, "D35G"}});
        break;
    case 6:
        type({{3, "D36TQ"}, {4, "D36TT"}, {2, "D36P"}, {1, "D36G"}});
        break;
    case 7:
        type({{3, "D37TQ"}, {1, "D37G"}});
        break;
    default:
        break;
    }
    if (n == 3 && StatParmi(cc, {"3SDO", "1 D2 3 SDO"}))
        code = QStringLiteral("D23SDO");
    // The table has no entry for level 7 with type 2; these classes get their code from the text
    // of the class code instead.
    if (n == 7) {
        if (cc.contains(QLatin1String("1 D3 7B P")))
            code = QStringLiteral("D37BP");
        if (cc.contains(QLatin1String("1 D3 7C P")))
            code = QStringLiteral("D37CP");
        if (cc.contains(QLatin1String("1 D3 7PES")))
            code = QStringLiteral("D37G");
    }
    // Replaces the codes set by the table for the fourth degree: level 3 with type 2 is first
    // "D23P", then "D43PC".
    if (GetDegreeCode(cc) == QLatin1String("D4")) {
        if (t == 2 && n == 1)
            code = QStringLiteral("D41PC");
        if (t == 2 && n == 2)
            code = QStringLiteral("D42PC");
        if (n == 3 && (t == 2 || (age && t == 7)))
            code = QStringLiteral("D43PC");
    }
    // The earlier code is cleared, so a level or type outside the four cases ends empty. The level
    // comes from NiveauC3D, except in the `age` variant from 2023 on, which takes the ordinary
    // level: NiveauC3D 6 with type 3 gives "D36TQ".
    if (cc.contains(QLatin1String("1 D3 3C"))) {
        const int niveau = age && annee >= 2023 ? n : e.NiveauC3D;
        code.clear();
        if (niveau == 6 && t == 3)
            code = QStringLiteral("D36TQ");
        else if (niveau == 6 && t == 2)
            code = QStringLiteral("D36P");
        else if (niveau == 7 && t == 3)
            code = QStringLiteral("D37TQ");
        else if (niveau == 7 && t == 2)
            code = QStringLiteral("D37P");
    }
    // Only the `age` variant treats this class, and level 7 is required: type 2 gives "D37P",
    // other types than 2 and 3 an empty code.
    if (age && cc.contains(QLatin1String("1 D3 DFP 7"))) {
        code.clear();
        if (n == 7 && t == 3)
            code = QStringLiteral("D37TQ");
        else if (n == 7 && t == 2)
            code = QStringLiteral("D37P");
    }
    // Type 5 classes use their own class code without spaces: "R DQ 6 P" becomes "RDQ6P". The R
    // codes tested by the row builders come from this line, so changing the format here would
    // empty their fields.
    if (!age && t == 5)
        code = QString(cc).remove(QLatin1Char(' '));
    // Comes last so that DASPA replaces whatever was found before; in the `age` variant this holds
    // for level 1 alone.
    if (cc.contains(QLatin1String("DASPA")) && (!age || n == 1))
        code = QStringLiteral("DASPA");
    return code;
}

// Irregular codes come from the table, the others from the pattern, which drops "D" and the
// degree: "D35TQ" gives "5TQ" and "D37BP" gives "7BP". A code that matches neither, such as
// "RDQ6P", gives an empty text, which network mode then writes as the study field.
QString GetShortStudyCode(const QString &studyCode)
{
    static const QHash<QString, QString> fixes = {
        {QStringLiteral("D11C"), QStringLiteral("1C")},     {QStringLiteral("D11D"), QStringLiteral("1D")},
        {QStringLiteral("DASPA"), QStringLiteral("DASPA")}, {QStringLiteral("D12C"), QStringLiteral("2C")},
        {QStringLiteral("D12S"), QStringLiteral("2S")},     {QStringLiteral("D12D"), QStringLiteral("2D")},
        {QStringLiteral("D23SDO"), QStringLiteral("3SDO")}, {QStringLiteral("D41PC"), QStringLiteral("1CP")},
        {QStringLiteral("D42PC"), QStringLiteral("2CP")},   {QStringLiteral("D43PC"), QStringLiteral("3CP")},
    };
    if (const auto it = fixes.constFind(studyCode); it != fixes.cend())
        return *it;
    static const QRegularExpression niveaux(QStringLiteral("^D[23]([3-7])(TQ|TT|P|G|BP|CP)$"));
    const QRegularExpressionMatch m = niveaux.match(studyCode);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

QString GetDegreeCode(const QString &classeCode)
{
    // The last degree found wins, then the DQ tests replace it: "1 DQ 4 P" gives D2, while "R DQ 6
    // TQ" is first D2 and then D3. A class code without any of these marks gives an empty degree.
    QString d;
    for (const char *c : {"D1", "D2", "D3", "D4"})
        if (classeCode.contains(QLatin1String(c)))
            d = QLatin1String(c);
    if (classeCode.contains(QLatin1String("DQ")))
        d = QStringLiteral("D2");
    if (StatContient(classeCode, {"DQ 5", "DQ 6", "DQ 7"}))
        d = QStringLiteral("D3");
    return d;
}

QString GetOptionGroupCode(const TEleveStatistique &e)
{
    // The study row's code counts only as proof that an option exists; the text written is the
    // grid's. "erreur" needs both to be blank.
    QString code;
    if (!IsBlank(e.CodeOptionGrpEtude) || !IsBlank(e.CodeOptionGrpGrille))
        code = e.CodeOptionGrpGrille + QLatin1Char(';');
    else
        code = QStringLiteral("erreur");
    // Tested last, so these classes get the lone ";" even when their codes were blank, and
    // "erreur" does not remain. The "G" entry catches a class code with that letter anywhere in
    // it, such as "1 D3 6 G".
    if (StatContient(e.ClasseCode,
                    {"D1", "G", "DASPA", "D2 3 SDO", "D37", "1 D3 7PES", "1 D3 7S G", "1 D3 7C P"}) ||
        e.IntegreDaspa)
        code = QStringLiteral(";");
    return code;
}

// The position of a restriction in the array does not matter, only its presence. {1} gives BG, {1,
// 2} gives BT, 1 to 5 together give BQ, and another combination, or none, gives BA.
QString GetAobFamily(const std::array<int, 5> &restrictions)
{
    auto r = [&](int fs) {
        return std::find(restrictions.begin(), restrictions.end(), fs) != restrictions.end();
    };
    if (r(1) && !r(2))
        return QStringLiteral("BG");
    if (r(1) && r(2) && !r(4))
        return QStringLiteral("BT");
    if (r(1) && r(2) && r(3) && r(4) && r(5) && !r(6))
        return QStringLiteral("BQ");
    return QStringLiteral("BA");
}

// The DFP codes listed here are completed with a teaching form before they are written; other
// codes pass through unchanged. Just one of them depends on the pupil's past, through SuiviDq6Tq.
QString GetCertificateClassCode(const TEleveStatistique &e)
{
    const QString &cc = e.ClasseCode;
    if (cc == QLatin1String("1 DQ DFP 6"))
        return e.SuiviDq6Tq ? QStringLiteral("1 DQ DFP 6 TQ") : QStringLiteral("1 DQ DFP 6 P");
    if (cc == QLatin1String("1 D3 DFP 7"))
        return QStringLiteral("1 D3 DFP 7B P");
    if (cc == QLatin1String("R D3 DFP 7"))
        return QStringLiteral("R D3 DFP 7B P");
    if (cc == QLatin1String("R DQ DFP 6"))
        return QStringLiteral("R DQ DFP 6 P");
    return cc;
}

// Returns four texts whatever the case, empty when the study code is another one or the card was
// not read, so callers can index the result without a check.
std::array<QString, 4> GetSubjectPercentages(const TEleveStatistique &e, const QString &studyCode)
{
    if (!StatParmi(studyCode, {"D12C", "D12S"}) || !e.Pourcentages)
        return {};
    return *e.Pourcentages;
}

// For NumeroFase 1234, CodeFase2 "A", year 2023 and a server date of 5 March 2024, the name is
// "1234A_2023_05032024". The extension is added by the caller.
QString BuildFileBaseName(const TContexteStatistique &c, int annee)
{
    return QString::number(c.NumeroFase) + c.CodeFase2 + QLatin1Char('_') + QString::number(annee) +
           QLatin1Char('_') + ResDdmmyyyy(c.DateServeur);
}

QString BuildRowPrefix(const TContexteStatistique &c, const TEleveStatistique &e)
{
    // Both parts are padded with zeros, to 10 and 5 characters: "123-45" becomes
    // "0000000123-00045". Without a dash the field stays empty.
    QString matricule;
    if (const int tiret = e.Matricule.indexOf(QLatin1Char('-')); tiret >= 0)
        matricule = e.Matricule.left(tiret).rightJustified(10, QLatin1Char('0')) + QLatin1Char('-') +
                    e.Matricule.mid(tiret + 1).rightJustified(5, QLatin1Char('0'));
    // These 19 fields open each certificate row of the pupil, and the three added by
    // BuildCertificateRows make 22. The join leaves no final ";", so the callers add it.
    const QStringList champs = {
        ResDdmmyyyy(c.DateServeur),
        QString::number(c.Annee),
        matricule,
        e.CodeImplantation,
        QString::number(c.NumeroFase),
        QString::number(c.Zone),
        QString::number(e.AnneeNaissance),
        ResNationalite(e),
        ResOuTiret(e.CodePostal),
        ResOuTiret(e.Localite),
        QString::number(e.CodePays),
        ResSituation(e),
        QStringLiteral("S"),
        QStringLiteral("P-E"),
        GetDegreeCode(e.ClasseCode),
        QStringLiteral("1"),
        GetCertificateClassCode(e),
        ResChampOption(GetOptionGroupCode(e)),
        ResSexe(e),
    };
    return champs.join(QLatin1Char(';'));
}

void BuildCertificateRows(const TContexteStatistique &c, QStringList &rows, const TEleveStatistique &e)
{
    // Computed once, since the pupil's rows differ only in their last three fields: certificate,
    // session and value. Session "F" carries the final outcome and is left out while a decision is
    // still postponed.
    const QString prefixe = BuildRowPrefix(c, e);
    // `rows` already holds the earlier pupils' rows, so its size is kept to tell at the end
    // whether this pupil added one.
    const int avant = rows.size();
    auto ligne = [&](const char *code, const char *session, const QString &valeur) {
        rows << prefixe + QLatin1Char(';') + QLatin1String(code) + QLatin1Char(';') + QLatin1String(session) +
                    QLatin1Char(';') + valeur;
    };
    const QString O = QStringLiteral("O"), N = QStringLiteral("N"), A = QStringLiteral("A");
    const QString etude = GetStudyCode(e, c.Annee);
    const int t = e.TypeResultat;

    // Only results 1 and 4 produce a row; a certificate with another result is passed over.
    if (const TCertificatStatistique *ceb = ResCertificatClasse(e, CertificatCEB)) {
        if (ceb->TypeResultat == 1)
            ligne("CEB", "F", O);
        else if (ceb->TypeResultat == 4)
            ligne("CEB", "F", N);
    }
    if (ResClasseCe1d(e.ClasseCode) && t != 0) {
        // Decision 11 is the success for CE1D; another decision than 0 is written "N".
        ligne("CE1D", "F", t == 11 ? O : N);
        if (StatParmi(etude, {"D12C", "D12S"})) {
            const std::array<QString, 4> p = GetSubjectPercentages(e, etude);
            const char *codes[4] = {"CE1D_FRANCAIS", "CE1D_MATH", "CE1D_LANGUE", "CE1D_SCIENCE"};
            // The codes follow the order of the array from GetSubjectPercentages, and a subject
            // without a percentage gets no row.
            for (int i = 0; i < 4; ++i)
                if (!p[i].isEmpty())
                    ligne(codes[i], "F", p[i]);
        }
    }
    // Decisions 1 and 2 both give "O"; the conditional applies to the two together.
    if (ResClasseQuatrieme(e.ClasseCode) && t != 0)
        ligne("CE2D", "F", t == 1 || t == 2 ? O : N);
    // A certificate of the second session implies a postponement in the first, so "A" is written
    // before its result is looked at. Result 1 in session 2 gives three rows: 1 with A, 2 with O,
    // F with O. A postponement in session 1 gives a single row and no final one.
    if (const TCertificatStatistique *cq = ResCertificatClasse(e, CertificatQualification)) {
        const int r = cq->TypeResultat;
        if (cq->TypeSession == 1) {
            if (r == 1) {
                ligne("CQ", "1", O);
                ligne("CQ", "F", O);
            } else if (r == 3) {
                ligne("CQ", "1", A);
            } else if (r == 4) {
                ligne("CQ", "1", N);
                ligne("CQ", "F", N);
            }
        } else if (cq->TypeSession == 2) {
            ligne("CQ", "1", A);
            if (r == 1) {
                ligne("CQ", "2", O);
                ligne("CQ", "F", O);
            } else if (r == 4) {
                ligne("CQ", "2", N);
                ligne("CQ", "F", N);
            }
        }
    }
    {
        // At most one of the two is filled, since ResStatutCess compares the pupil's single
        // Resultat with the session asked for. The second session again writes the "A" of the
        // first.
        const QString s1 = ResStatutCess(e, 1), s2 = ResStatutCess(e, 2);
        if (s1 == O || s1 == N) {
            ligne("CESS", "1", s1);
            ligne("CESS", "F", s1);
        } else if (s1 == A) {
            ligne("CESS", "1", A);
        }
        if (s2 == O || s2 == N) {
            ligne("CESS", "1", A);
            ligne("CESS", "2", s2);
            ligne("CESS", "F", s2);
        }
    }
    // The order of the tests matters: 3 is handled before `t > 1`, which stands for the remaining
    // decisions. Decision 0 writes nothing, and neither does 3 in the second session.
    if (StatParmi(etude, {"D36P", "RDQ6P", "RD36P"})) {
        if (e.Resultat == 1) {
            if (t == 1) {
                ligne("CE", "1", O);
                ligne("CE", "F", O);
            } else if (t == 3) {
                ligne("CE", "1", A);
            } else if (t > 1) {
                ligne("CE", "1", N);
                ligne("CE", "F", N);
            }
        } else if (e.Resultat == 2) {
            if (t == 1) {
                ligne("CE", "1", A);
                ligne("CE", "2", O);
                ligne("CE", "F", O);
            } else if (t > 1 && t != 3) {
                ligne("CE", "1", A);
                ligne("CE", "2", N);
                ligne("CE", "F", N);
            }
        }
    }
    // In the first session, decision 3 gives value "2" and no final row. With Resultat 2 the first
    // session is set to "2", and the decision is written for session 2 and again as final.
    if (e.Resultat == 1) {
        const QString v = QString(ResOrientation(e, true)).remove(QLatin1Char(';'));
        ligne("ATTESTATION", "1", v);
        if (t != 3)
            ligne("ATTESTATION", "F", v);
    } else if (e.Resultat == 2) {
        const QString v = QString(ResOrientation(e, true)).remove(QLatin1Char(';'));
        ligne("ATTESTATION", "1", QStringLiteral("2"));
        ligne("ATTESTATION", "2", v);
        ligne("ATTESTATION", "F", v);
    } else if (e.Resultat == 0) {
        // Without a result, a final row is written for two cases only: a free pupil, once the year
        // is past or someone in his class has a result, and a DASPA pupil of a past year, whose
        // code replaces "L".
        QString v;
        if (e.DateLibre && (c.AnneePassee || e.DecisionDansClasse))
            v = QStringLiteral("L");
        if (ResClasseDaspa(e) && c.AnneePassee)
            v = QStringLiteral("DASPA");
        if (!v.isEmpty())
            ligne("ATTESTATION", "F", v);
    }
    // A pupil without any certificate row still appears once, with the three last fields empty, so
    // his row keeps the same 22 columns.
    if (rows.size() == avant)
        rows << prefixe + QStringLiteral(";;;");
}

QString BuildPupilRow(const TContexteStatistique &c, const TEleveStatistique &e, QStringList *champsSortie)
{
    // The long code drives the tests on the study, while `ecrit` is what the file shows: the short
    // code in network mode, the long one otherwise. The row has 39 fields, numbered from 1 in the
    // comments below; each branch must add the same number or the following columns shift.
    const QString etude = GetStudyCode(e, c.Annee);
    const QString court = GetShortStudyCode(etude);
    const QString ecrit = c.ModeReseau ? court : etude;
    const int t = e.TypeResultat;
    QStringList f;
    f << ResDdmmyyyy(c.DateServeur) << QString::number(c.Zone) << c.NomEcole << QString::number(c.NumeroFase)
      << e.CodeImplantation << QString::number(c.Annee)
      << QString::number(c.NumeroFase) + QStringLiteral("_0") << QString::number(e.AnneeNaissance)
      << ResNationalite(e) << ResOuTiret(e.CodePostal) << ResOuTiret(e.Localite)
      << QString::number(e.CodePays) << ResSituation(e) << QStringLiteral("S") << QStringLiteral("P-E")
      << GetDegreeCode(e.ClasseCode) << QStringLiteral("1") << ecrit << ResChampOption(GetOptionGroupCode(e))
      << ResSexe(e);
    // 21 CEB, 22 CE1D
    AjouteCebCe1d(f, e, c.ModeReseau, court, ecrit);
    // 23-26
    const std::array<QString, 4> p = GetSubjectPercentages(e, etude);
    // Four fields are added for all classes, empty where no percentages apply.
    for (const QString &v : p)
        f << v;
    // 27 CE2D
    if (ResClasseQuatrieme(e.ClasseCode) && (t == 1 || t == 2))
        f << QStringLiteral("O");
    else if (!c.ModeReseau)
        f << QStringLiteral("N");
    else
        f << (StatParmi(court, {"4G", "4P", "4TQ", "4TT"}) ? QStringLiteral("N") : QString());
    // 28-30 CQ
    if (StatParmi(etude, {"D36P", "D36TQ", "D37BP", "D37TQ", "RDQ6P", "RD36P", "RD36TQ", "RDQ6TQ", "RD37TQ",
                         "RD37BP"})) {
        // Unlike the certificate rows, this test does not compare class and grid: a certificate of
        // that type among the year's is enough.
        auto cq = [&](int s, int r) { return ACertificatStatistique(e, CertificatQualification, {r}, s); };
        // "A" is tested first because a second-session result implies a postponement. With result
        // 1 in session 2, the three fields are A, O, O.
        f << (cq(1, 3) || cq(2, 1) || cq(2, 4) ? QStringLiteral("A")
              : cq(1, 1)                       ? QStringLiteral("O")
              : cq(1, 4)                       ? QStringLiteral("N")
                                               : QString());
        f << (cq(2, 3)   ? QStringLiteral("A")
              : cq(2, 1) ? QStringLiteral("O")
              : cq(2, 4) ? QStringLiteral("N")
                         : QString());
        auto deux = [&](int r) { return cq(1, r) || cq(2, r); };
        f << (deux(3)   ? QStringLiteral("A")
              : deux(1) ? QStringLiteral("O")
              : deux(4) ? QStringLiteral("N")
                        : QString());
    } else {
        f << QString() << QString() << QString();
    }
    // 31-33
    if (!e.DispenseCg &&
        StatParmi(etude, {"D36G", "D36TQ", "D36TT", "D37BP", "D37CP", "RD37BP", "RD36TQ", "RDQ6TQ"})) {
        // A second-session success gives A, O, O through ResDecisionSession. The final field has
        // no list for A, so a decision still postponed leaves it empty. The lists for N differ
        // between fields and are not interchangeable.
        f << ResCode(ResDecisionSession(e, 1), {1}, {3}, {4, 13});
        f << ResCode(ResDecisionSession(e, 2), {1}, {3}, {4, 13, 24});
        f << ResCode(ResDecisionSession(e, 0), {1}, {}, {4, 13, 24});
    } else {
        f << QString() << QString() << QString();
    }
    // 34-36
    if (StatParmi(etude, {"D36P", "RDQ6P", "RD36P"})) {
        // The same pattern for the study codes absent from the block above; here a dispense does
        // not empty the fields.
        f << ResCode(ResDecisionSession(e, 1), {1}, {3}, {4, 13, 24});
        f << ResCode(ResDecisionSession(e, 2), {1}, {3}, {4, 13});
        f << ResCode(ResDecisionSession(e, 0), {1}, {}, {4, 13});
    } else {
        f << QString() << QString() << QString();
    }
    // 37-39
    const QString o37 = e.Resultat == 1   ? ResOrientation(e, false, true)
                        : e.Resultat == 2 ? QStringLiteral("2")
                                          : QString();
    // Filled for the second session only. With Resultat 2 and TypeResultat 1, the last three
    // fields are "2", "A" and "A".
    const QString o38 = e.Resultat == 2 ? ResOrientation(e, false) : QString();
    QString o39 = ResClasseDaspa(e) ? QStringLiteral("DASPA") : ResOrientation(e, false);
    o39.remove(QLatin1Char(';'));
    // Applied again because the fixed "2" and "DASPA" have not been through it. A free pupil gets
    // "L" in the three fields, even without a result, and a dispensed one gets three empty fields.
    f << ResLibreDispense(e, o37) << ResLibreDispense(e, o38) << ResLibreDispense(e, o39);
    // Optional copy of the fields before joining, for a caller that needs them separately; it
    // replaces the list's content.
    if (champsSortie)
        *champsSortie = f;
    return f.join(QLatin1Char(';'));
}

bool EcrireFichierStatistique(const QString &dossier, const QString &nom, const QStringList &lignes,
                              QStringList *anomalies, QString *erreur)
{
    // The whole content is encoded in memory before the disk is touched, so one refused character
    // prevents the writing and the faults of all lines are reported together.
    QByteArray octets;
    QStringList fautes;
    for (int i = 0; i < lignes.size(); ++i) {
        const QString &ligne = lignes[i];
        // Collected per line to give one sentence per faulty line, numbered from 1.
        QString horsPage;
        for (QChar ch : ligne) {
            const int code = Cp1252Code(ch);
            if (code < 0)
                horsPage += ch;
            else
                octets.append(char(code));
        }
        if (!horsPage.isEmpty())
            fautes << QStringLiteral(
                          "Ligne %1 : caractère(s) « %2 » absent(s) de la page de code Windows-1252.")
                          .arg(i + 1)
                          .arg(horsPage);
        // The last line ends with CR LF as well; an empty list of lines gives an empty file.
        octets.append("\r\n");
    }
    if (!fautes.isEmpty()) {
        if (anomalies)
            *anomalies << fautes;
        if (erreur)
            *erreur = QStringLiteral("Le fichier n'a pas été écrit : certains caractères ne peuvent pas être "
                                     "transmis.");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure before
    // that leaves an existing file as it was. Opening, writing and committing share one message.
    QSaveFile fichier(QDir(dossier).filePath(nom));
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit()) {
        if (erreur)
            *erreur = QStringLiteral("Le fichier est en cours d'utilisation\r\nVeuillez fermer le fichier.");
        return false;
    }
    return true;
}

namespace {

// Both readers fill this by position in braces, so the order of the three fields must not change.
// CodePays is the textual code, converted to a number separately.
struct TResAdresse
{
    QString CodePostal, Localite, CodePays;
};

// What a pupil's reading takes from the year's rows, or from his own.
struct TResSources
{
    tEtudeEleve Etude;
    TResAdresse Adresse;
    // Both numeric codes stay at 0 when the country is unknown; ResNationalite relies on that.
    int CodeNationalite = 0;
    int CodePays = 0;
    QList<TCertificatStatistique> Certificats;
};

// The common end of the two ways of reading a pupil: what differs between them arrives in `s`, the
// rest comes from the pupil and his class. A new field set here is therefore filled for single and
// whole-year readings alike.
TEleveStatistique ResLitEleve(TEcole &ecole, TEleve &eleve, int programYear, const TResSources &s)
{
    TEleveStatistique e;
    e.EleveId = eleve.ELEVE_ID;
    e.Nom = eleve.GetNomMajuscule();
    e.Prenom = eleve.PRENOM;
    // A blank matricule is stored empty without asking for the key, so the certificate filter sees
    // it as missing.
    e.Matricule = IsBlank(eleve.MATRICULE) ? QString() : eleve.GetMatriculeCle();
    e.NumeroCti = eleve.CTI_ID;
    // A missing birth date gives year 0, which is written as such.
    e.AnneeNaissance = eleve.NAISSANCE_DATE.IsZero() ? 0 : eleve.NAISSANCE_DATE.Year();
    e.Sorti = eleve.FlgSortie;
    e.IntegreDaspa = eleve.IsIntegre() && !IsBlank(eleve.CLASSE_CODE_DASPA);
    e.Sexe = eleve.GetInfo().SEXE_TYPE;
    e.CodeNationalite = s.CodeNationalite;
    e.CodePostal = s.Adresse.CodePostal;
    e.Localite = s.Adresse.Localite;
    e.CodePays = s.CodePays;
    // Without a class these fields keep their defaults and AClasse stays false, which makes the
    // filter reject the pupil.
    if (TClasse *classe = eleve.Classe) {
        e.AClasse = true;
        e.ClasseCode = eleve.CLASSE_CODE;
        e.GrilleCode = eleve.GRILLE_CODE;
        e.SousClasse = eleve.SOUS_CLASSE;
        e.CodeImplantation = classe->CodeImplantation;
        e.Niveau = classe->Niveau;
        e.NiveauC3D = classe->NiveauC3D;
        e.TypeEnseignement = classe->TypeEnseignement;
        e.LibelleClasse = classe->GetLibelle();
    }
    const tEtudeEleve &etude = s.Etude;
    e.DateLibre = etude.FlgDateLibre;
    // The dispense is a text: blank and "0" both mean none.
    e.DispenseCg = !IsBlank(etude.DISPENSE_CG) && etude.DISPENSE_CG != QLatin1String("0");
    e.TypeResultat = etude.TYPE_RESULTAT;
    e.Resultat = etude.RESULTAT;
    e.CodeOptionGrpEtude = etude.CODE_OPTION_GRP;
    if (TGrille *grille = eleve.GetGrille())
        e.CodeOptionGrpGrille = grille->GetCodeOptionGrp();
    for (int i = 0; i < 5; ++i)
        e.RestrictionsFormeSection[size_t(i)] = etude.RESTRICTION_N_FORMESECTION[i];
    e.AttestationId = etude.ATTESTATION_ID;
    e.FormeSectionAutorise = etude.FORME_SECTION_AUTORISE;
    // One query per pupil, so it is limited to the single class whose written code depends on the
    // answer.
    if (e.ClasseCode == QLatin1String("1 DQ DFP 6"))
        e.SuiviDq6Tq = ResSuitDq6Tq(e.EleveId);
    // Also a query per pupil, run only for a free pupil without a result in a year not before
    // `programYear`.
    if (e.DateLibre && e.Resultat == 0 && ecole.AnneeScolaire >= programYear)
        e.DecisionDansClasse = ResDecisionDansClasse(ecole.AnneeScolaire, e.ClasseCode, e.SousClasse);
    e.Certificats = s.Certificats;
    // The card is read for the two years that write percentages only.
    if (StatParmi(GetStudyCode(e, ecole.AnneeScolaire), {"D12C", "D12S"})) {
        // Comes last because GetStudyCode needs the class fields set above. The cards are released
        // straight after, so a whole school's are not held in memory; pointers taken from them
        // earlier must not be used again.
        e.Pourcentages = ResLirePourcentages(eleve);
        eleve.ReleaseBulletins();
    }
    return e;
}

} // namespace

TEleveStatistique LireEleveStatistique(TEcole &ecole, TEleve &eleve, int programYear)
{
    // Reads one pupil from his own records, where TLectureStatistiqueAnnee uses data loaded for
    // the whole school.
    TResSources s;
    s.Etude = eleve.GetEtude();
    const tAdresseEleve adresse = eleve.GetAdresse();
    s.Adresse = {adresse.CODE_POSTAL, adresse.LOCALITE, adresse.CODE_PAYS};
    // Without the country list both codes stay 0, and the nationality is written "999".
    if (TListePays *pays = ecole.GetListePays()) {
        s.CodeNationalite = pays->GetCodeNumerique(eleve.GetInfo().CODE_NATIONALITE);
        s.CodePays = pays->GetCodeNumerique(adresse.CODE_PAYS);
    }
    // Certificates are loaded for the rows only.
    const bool diplomesCharges = !eleve.Cache.IsEmpty(TCacheEleve::Diplomes);
    // Certificates of other years are left out here, since the row functions do not test the year.
    if (TDiplomes *diplomes = eleve.GetDiplomes())
        for (int i = 0; i < diplomes->Count(); ++i)
            if (const TDiplome *d = diplomes->GetItem(i); d && d->ANNEE_SCOLAIRE == ecole.AnneeScolaire)
                s.Certificats << TCertificatStatistique{d->TYPE_CERTIFICAT, d->TYPE_RESULTAT, d->TYPE_SESSION,
                                                        d->CLASSE_CODE, d->GRILLE_CODE};
    // Released only if this call loaded them; certificates that were already there stay for
    // whoever holds them.
    if (!diplomesCharges)
        eleve.Cache.Release(TCacheEleve::Diplomes);
    return ResLitEleve(ecole, eleve, programYear, s);
}

// The first three tables are keyed by ELEVE_ID. A missing key reads as a default value, so a pupil
// without an address or certificate needs no special case.
struct TLectureStatistiqueAnnee::TDonnees
{
    QHash<int, tEtudeEleve> Etudes;
    QHash<int, TResAdresse> Adresses;
    QHash<int, QList<TCertificatStatistique>> Certificats;
    QHash<QString, int> Pays; // upper-cased code -> numeric code
};

// Four queries replace several per pupil. The data are a snapshot: changes saved after
// construction are not seen, so create a new object for each pass.
TLectureStatistiqueAnnee::TLectureStatistiqueAnnee(TEcole &ecole)
    : m_ecole(ecole), m_d(std::make_unique<TDonnees>())
{
    {
        // The row TEleve::GetEtude chooses: the open one, then the latest exit,
        // then the latest row; only the columns the rows read.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT ETUDES.ELEVE_ID, ETUDES.DATE_LIBRE, ETUDES.DISPENSE_CG, ETUDES.TYPE_RESULTAT, "
            "ETUDES.RESULTAT, "
            "GRILLE.CODE_OPTION_GRP, ETUDES.RESTRICTION1_FORMESECTION, ETUDES.RESTRICTION2_FORMESECTION, "
            "ETUDES.RESTRICTION3_FORMESECTION, ETUDES.RESTRICTION4_FORMESECTION, "
            "ETUDES.RESTRICTION5_FORMESECTION, "
            "ETUDES.ATTESTATION_ID, ETUDES.FORME_SECTION_AUTORISE"));
        // The option code comes from the grid, and the LEFT JOIN keeps the pupils whose grid is
        // not found.
        q.SQL().Add(QStringLiteral("FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                                   "AND GRILLE.GRILLE_CODE = ETUDES.GRILLE_CODE"));
        q.SQL().Add(QStringLiteral("WHERE ETUDES.ANNEE_SCOLAIRE = :iAnneeScolaire"));
        q.SQL().Add(
            QStringLiteral("ORDER BY ETUDES.ELEVE_ID, CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 "
                           "END, ETUDES.DATE_SORTIE DESC, ETUDES.ETUDE_ID DESC"));
        q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(ecole.AnneeScolaire);
        // Read through the text so that a null, blank or non-numeric column counts as 0 instead of
        // raising.
        auto nombre = [&q](int i) {
            int v = 0;
            return TryStrToInt(q.Fields(i).AsString().trimmed(), v) ? v : 0;
        };
        for (q.Open(); !q.Eof(); q.Next()) {
            const int id = q.Fields(0).AsInteger();
            // The ORDER BY puts the preferred row first, so the first one per pupil is kept.
            // Without this test, insert would overwrite it with the least preferred.
            if (m_d->Etudes.contains(id))
                continue;
            tEtudeEleve e;
            e.DATE_LIBRE = q.Fields(1).AsDateTime();
            // ResLitEleve reads this flag, not the date, so it must be set by hand here.
            e.FlgDateLibre = !e.DATE_LIBRE.IsZero();
            e.DISPENSE_CG = q.Fields(2).AsString();
            e.TYPE_RESULTAT = nombre(3);
            e.RESULTAT = nombre(4);
            e.CODE_OPTION_GRP = q.Fields(5).AsString();
            // Columns 6 to 10 of the SELECT are the five restrictions, followed by 11 and 12
            // below; a column added before them shifts these indexes.
            for (int i = 0; i < 5; ++i)
                e.RESTRICTION_N_FORMESECTION[i] = nombre(6 + i);
            e.ATTESTATION_ID = nombre(11);
            e.FORME_SECTION_AUTORISE = nombre(12);
            m_d->Etudes.insert(id, e);
        }
    }
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        // Addresses carry no year. Were a pupil to have several rows, the last one read would
        // replace the others.
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CODE_POSTAL2, LOCALITE, CODE_PAYS FROM ADRESSE"));
        for (q.Open(); !q.Eof(); q.Next())
            m_d->Adresses.insert(q.Fields(0).AsInteger(),
                                 {q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString()});
    }
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION, CLASSE_CODE, "
                           "GRILLE_CODE FROM DIPLOME WHERE ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
        for (q.Open(); !q.Eof(); q.Next())
            m_d->Certificats[q.Fields(0).AsInteger()] << TCertificatStatistique{
                // In the field order of TCertificatStatistique. The grid code is trimmed because
                // ResCertificatClasse compares it with the pupil's trimmed code.
                q.Fields(1).AsInteger(), q.Fields(2).AsInteger(), q.Fields(3).AsInteger(),
                q.Fields(4).AsString(), q.Fields(5).AsString().trimmed()};
    }
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT CODE_PAYS, CODE_INS FROM LISTE_PAYS"));
        for (q.Open(); !q.Eof(); q.Next()) {
            // Keys are upper-cased here and Lire upper-cases what it looks up, so case does not
            // matter. Blank codes are skipped and the first row of a code wins.
            const QString code = q.Fields(0).AsString().toUpper();
            if (!code.trimmed().isEmpty() && !m_d->Pays.contains(code))
                m_d->Pays.insert(code, q.Fields(1).AsInteger());
        }
    }
}

// Defined here because the unique_ptr needs the complete TDonnees to destroy it, and that type is
// completed in this source.
TLectureStatistiqueAnnee::~TLectureStatistiqueAnnee() = default;

// Takes the pupil's data from the loaded tables, then follows the same path as
// LireEleveStatistique. A pupil without a study row that year gets an empty one.
TEleveStatistique TLectureStatistiqueAnnee::Lire(TEleve &eleve, int programYear)
{
    TResSources s;
    s.Etude = m_d->Etudes.value(eleve.ELEVE_ID);
    s.Adresse = m_d->Adresses.value(eleve.ELEVE_ID);
    s.CodeNationalite = m_d->Pays.value(eleve.GetInfo().CODE_NATIONALITE.toUpper());
    s.CodePays = m_d->Pays.value(s.Adresse.CodePays.toUpper());
    s.Certificats = m_d->Certificats.value(eleve.ELEVE_ID);
    return ResLitEleve(m_ecole, eleve, programYear, s);
}

TContexteStatistique LireContexteStatistique(TEcole &ecole, const TEcolesWBE *wbe)
{
    TContexteStatistique c;
    // Without a data module the date stays at its default instead of raising on a null pointer.
    c.DateServeur = DataModule1 ? DataModule1->GetServerDate() : TDateTime();
    c.Annee = ecole.AnneeScolaire;
    c.AnneePassee = ecole.AnneeScolaire < GlobalParams.ANNEE;
    c.ModeReseau = GlobalParams.TYPE_PO == 1;
    c.Fase = GlobalParams.FASE;
    c.CodeFase2 = GlobalParams.CODE_FASE2;
    // If the list is null or does not hold this FASE, the number, name and zone keep their
    // defaults and the rows are still built.
    if (wbe)
        if (const TEcoleWBE *e = wbe->FindByFase(GlobalParams.FASE)) {
            c.NumeroFase = e->NUMERO_FASE;
            c.NomEcole = e->NOM_ECOLE;
            c.Zone = e->ZONE;
        }
    return c;
}

TFichierReseau
ConstruitFichierReseau(TEcole &ecole, const TContexteStatistique &c, bool certificats, int programYear,
                       const std::function<void(int, int, const TEleveStatistique &)> &progression)
{
    TFichierReseau fichier;
    fichier.Nom = BuildFileBaseName(c, c.Annee) + QStringLiteral(".csv");
    // Counted beforehand for the progress display. Null entries are in the total but not in
    // `rang`, which may then end below it.
    int total = 0;
    for (int k = 0; k < ecole.NbClasses(); ++k)
        total += ecole.GetClasse(k)->NbEleves();
    TLectureStatistiqueAnnee lecture(ecole);
    int rang = 0;
    for (int k = 0; k < ecole.NbClasses(); ++k) {
        TClasse *classe = ecole.GetClasse(k);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            if (!eleve)
                continue;
            ++rang;
            const TEleveStatistique e = lecture.Lire(*eleve, programYear);
            // The certificate file stays empty for a year later than `programYear`; the pupil file
            // has no such limit.
            const bool retenu = certificats
                                    ? EleveFichierCertificatsRetenu(e) && ecole.AnneeScolaire <= programYear
                                    : EleveStatistiqueRetenu(e);
            if (retenu) {
                if (certificats)
                    BuildCertificateRows(c, fichier.Lignes, e);
                else
                    fichier.Lignes << BuildPupilRow(c, e);
                // Counts pupils, not rows: one pupil can add several certificate rows.
                ++fichier.NbEleves;
            }
            // Called for rejected pupils too, so the progress advances steadily.
            if (progression)
                progression(rang, total, e);
        }
    }
    return fichier;
}

void ParcoursElevesStatistique(TEcole &ecole, int programYear,
                               const std::function<void(TEleve &, const TEleveStatistique &)> &chacun)
{
    // Visits pupils who have not left, without applying EleveStatistiqueRetenu, so `chacun` must
    // do its own filtering. The function must not be empty, as it is called without a test, and
    // the record it receives lasts only for that call.
    TLectureStatistiqueAnnee lecture(ecole);
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            if (eleve && !eleve->FlgSortie)
                chacun(*eleve, lecture.Lire(*eleve, programYear));
        }
    }
}

// Session 0 accepts both sessions. Class and grid are not compared, unlike in ResCertificatClasse.
bool ACertificatStatistique(const TEleveStatistique &e, int type, std::initializer_list<int> resultats, int session)
{
    for (const TCertificatStatistique &c : e.Certificats)
        if (c.TypeCertificat == type && StatParmi(c.TypeResultat, resultats) &&
            (session == 0 || c.TypeSession == session))
            return true;
    return false;
}

void AjouteCebCe1d(QStringList &f, const TEleveStatistique &e, bool modeReseau, const QString &court,
                   const QString &ecrit)
{
    // Exactly two fields are added, CEB then CE1D, on which the later positions depend. Success is
    // shown by the study code itself, not by a letter: in network mode a "2C" pupil without CEB
    // but with decision 11 gets "EF" and "2C".
    if (ACertificatStatistique(e, CertificatCEB, {ResultatObtenu, ResultatObtenuApresAnalyse}))
        f << ecrit;
    else if (!modeReseau)
        f << QStringLiteral("N");
    else
        f << (StatParmi(court, {"1C", "2C", "2S"}) ? QStringLiteral("EF")
              : StatParmi(court, {"1D", "2D"})     ? QStringLiteral("NA")
                                                  : QString());
    // CE1D goes by the decision alone, not by a certificate. Outside network mode a failure and a
    // class not concerned both read "N"; network mode tells them apart with "NA" and an empty
    // field.
    if (e.TypeResultat == 11)
        f << ecrit;
    else if (!modeReseau)
        f << QStringLiteral("N");
    else
        f << (StatParmi(court, {"2C", "2S", "3SDO"}) ? QStringLiteral("NA") : QString());
}
