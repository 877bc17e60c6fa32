/*
 * Builds the age statistics file, one line of fields per retained pupil. ConstruitLignesAge walks
 * the classes, reads each pupil through one TLectureStatistiqueAnnee, filters him with
 * EleveAgeRetenu, then turns the fields of BuildAgeFields into both a text line and a list of
 * anomalies. EcrireFichierAge writes only the lines without anomaly. ModeReseau changes the number
 * of fields, their values and the file name, so the field order, the phrase table and the
 * positions tested in AgeAnomalies have to change together.
 */
#include "statistics/StatistiquesAge.h"
#include "statistics/TextesStatistiques.h"

#include "core/base/TextRoutines.h"
#include "internships/Class_Diplomes.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

// The last match in the list wins, so a code holding both D2 and D3 gives D3. DQ is reported as
// D2, and a code with none of them gives an empty degree, which becomes an anomaly.
QString AgeDegre(const QString &classeCode)
{
    QString d;
    for (const char *c : {"D1", "D2", "DQ", "D3", "D4"})
        if (classeCode.contains(QLatin1String(c)))
            d = qstrcmp(c, "DQ") == 0 ? QStringLiteral("D2") : QString::fromLatin1(c);
    return d;
}

// The form-sections of the orientation codes, bit 1 first.
const char *const kFormesSections[6] = {"GT", "TT", "AT", "TQ", "AQ", "PQ"};

// Indexed by field position outside network mode, so the order must follow BuildAgeFields. The
// null entries fall on the fields written as fixed text, "S", "P-E" and "1", which cannot be
// blank.
const char *const kPhrasesAge[20] = {
    "Numéro de matricule non précisé.",
    "Année de naissance de l'élève incorrecte.",
    "Nationalité de l'élève non précisé.",
    "Code postal de l'élève non précisé.",
    "Localité de l'élève non précisé.",
    "Pays de l'élève non précisé.",
    "Situation de l'élève inconnue (Libre, régulier, ...). ",
    nullptr,
    nullptr,
    "Degré de l'élève non précisé.",
    nullptr,
    "Aucune classe assigné à l'élève.",
    "Remplir le code d'option groupé dans la gestion des codes grilles. ",
    "Sexe de l'élève non précisé.",
    "Obtention ou non du CEB non indiqué. ",
    "Obtention ou non du CE1D non indiqué. ",
    "Obtention ou non du CES2D non indiqué. ",
    "Obtention ou non de la qualification non indiqué. ",
    "Obtention ou non du CESS non indiqué. ",
    "La décision de délibération de l'élève n'est pas indiquée. ",
};

} // namespace

bool EleveAgeRetenu(const TEleveStatistique &e)
{
    return e.AClasse && e.TypeEnseignement != 10 && e.TypeEnseignement != 11 && e.TypeEnseignement != 5 &&
           !StatContient(e.ClasseCode, {"R D", "DASPA", "1 D3 7S G"}) && !e.Sorti && !e.IntegreDaspa;
}

// Three kinds of answer: the code with its own separator, such as "1403;", a lone ";" where no
// option applies, and the marker "erreur" when the code is blank. The exemptions are tested last,
// so they also replace a code that was filled in.
QString GetAgeOptionGroupCode(const TEleveStatistique &e)
{
    QString code =
        IsBlank(e.CodeOptionGrpEtude) ? QStringLiteral("erreur") : e.CodeOptionGrpEtude + QLatin1Char(';');
    if (StatContient(e.ClasseCode,
                    {"D1", "G", "DASPA", "D2 3 SDO", "D37", "R D", "1 D3 7PES", "1 D3 7S G", "1 D3 7C P"}) ||
        e.TypeEnseignement == 5 || e.IntegreDaspa)
        code = QStringLiteral(";");
    return code;
}

// Relies on the marker of GetAgeOptionGroupCode, so a pupil exempted there is not reported as
// missing a code.
bool AgeCodeOptionManquant(const TEleveStatistique &e)
{
    return !e.ClasseCode.contains(QLatin1String("1 D3 7C P")) &&
           GetAgeOptionGroupCode(e) == QLatin1String("erreur");
}

// The letter is settled in layers, later ones replacing earlier ones: the result type, the classes
// without decision, the network's rules by short study code, then free pupils and exemptions. A
// result type that no layer knows leaves it empty.
QString GetAgeDecision(const TContexteStatistique &c, const TEleveStatistique &e, const QString &studyCode)
{
    const int t = e.TypeResultat;
    QString v;
    if (StatParmi(t, {1, 5, 8, 9, 11, 23, 28}))
        v = QStringLiteral("A");
    if (StatParmi(t, {4, 13, 24, 25, 26, 27, 29}))
        v = QStringLiteral("C");
    if (t == 2)
        v = GetAobFamily(e.RestrictionsFormeSection);
    if (StatContient(e.ClasseCode, {"D1", "D2 3 SDO", "D3 7PES"}))
        v.clear();
    if (c.ModeReseau) {
        // A branch replaces the letter only for the result types it names; otherwise the earlier
        // value stands. In "1C", type 6 has no letter from the general rules and becomes "C".
        const QString court = GetShortStudyCode(studyCode);
        if (court == QLatin1String("1C")) {
            if (StatParmi(t, {5, 14}))
                v = QStringLiteral("A");
            else if (t == 6)
                v = QStringLiteral("C");
        } else if (court == QLatin1String("1D")) {
            if (t == 8)
                v = QStringLiteral("A");
            else if (t == 6)
                v = QStringLiteral("F");
            else if (t == 9)
                v = QStringLiteral("C");
        } else if (court == QLatin1String("2C")) {
            if (t == 11)
                v = QStringLiteral("A");
            else if (t == 7)
                v = QStringLiteral("F");
            else if (StatParmi(t, {10, 15, 16}))
                v = QStringLiteral("C");
        } else if (court == QLatin1String("2D")) {
            // Without the CEB the letter is "C" whatever the result type. With it, type 7 gives
            // "G" for the four attestations listed and "F" for the others.
            if (ACertificatStatistique(e, CertificatCEB, {ResultatObtenu, ResultatObtenuApresAnalyse})) {
                if (t == 5)
                    v = QStringLiteral("A");
                else if (StatParmi(e.AttestationId, {133, 135, 137, 139})) {
                    if (StatParmi(t, {7, 10, 15, 16}))
                        v = QStringLiteral("G");
                } else if (StatParmi(t, {7, 10, 16, 18})) {
                    v = QStringLiteral("F");
                }
            } else {
                v = QStringLiteral("C");
            }
        } else if (court == QLatin1String("2S")) {
            v = t == 11 ? QStringLiteral("A") : QStringLiteral("C");
        }
    }
    // These two come last because they override any result: a free pupil is "L", and DispenseCg
    // empties even that.
    if (e.DateLibre)
        v = QStringLiteral("L");
    if (e.DispenseCg)
        v.clear();
    return v;
}

// Bit 0 stands for the first entry of kFormesSections. A mask of 9 has bits 0 and 3 set and gives
// "GT-TQ". The single blank returned at the end fills the column, and AgeAnomalies accepts it.
QString GetAgeFormeSections(const TEleveStatistique &e)
{
    if (StatParmi(e.TypeResultat, {10, 15, 16})) {
        QStringList codes;
        for (int bit = 0; bit < 6; ++bit)
            if (e.FormeSectionAutorise & (1 << bit))
                codes << QLatin1String(kFormesSections[bit]);
        return codes.join(QLatin1Char('-'));
    }
    if (e.TypeResultat == 18)
        return QStringLiteral("TQ-PQ");
    return QStringLiteral(" ");
}

QStringList BuildAgeFields(const TContexteStatistique &c, const TEleveStatistique &e)
{
    const QString etude = GetStudyCode(e, c.Annee, true);
    const QString court = GetShortStudyCode(etude);
    const QString ecrit = c.ModeReseau ? court : etude;
    // What to write for a certificate not held: always "N" outside network mode; in network mode
    // "N" only for the listed short codes, and an empty field elsewhere.
    auto nonObtenu = [&](std::initializer_list<const char *> codesCourts) {
        if (!c.ModeReseau)
            return QStringLiteral("N");
        return StatParmi(court, codesCourts) ? QStringLiteral("N") : QString();
    };
    QStringList f;
    if (c.ModeReseau)
        f << c.IdentifiantEnvoi;
    // A birth year of 0 is left empty so that it shows up as an anomaly, whereas nationality 0
    // becomes "999" and passes. A free pupil is "L" even when he is exempted as well.
    f << c.Fase << (e.AnneeNaissance ? QString::number(e.AnneeNaissance) : QString())
      << (e.CodeNationalite == 0 ? QStringLiteral("999") : QString::number(e.CodeNationalite)) << e.CodePostal
      << e.Localite << QString::number(e.CodePays)
      << (e.DateLibre    ? QStringLiteral("L")
          : e.DispenseCg ? QStringLiteral("D")
                         : QStringLiteral("R"))
      << QStringLiteral("S") << QStringLiteral("P-E") << AgeDegre(e.ClasseCode) << QStringLiteral("1")
      << ecrit << GetAgeOptionGroupCode(e) << (e.Sexe == QLatin1String("M") ? QStringLiteral("H") : e.Sexe);
    // CEB and CE1D as the network's pupil row.
    AjouteCebCe1d(f, e, c.ModeReseau, court, ecrit);
    f << (ACertificatStatistique(e, 1, {1, 2}) ? QStringLiteral("O") : nonObtenu({"4G", "4P", "4TQ", "4TT"}));
    f << ((e.Niveau == 6 || e.Niveau == 7) && ACertificatStatistique(e, CertificatQualification, {1})
              ? QStringLiteral("O")
              : nonObtenu({"6P", "6TQ", "7BP", "7TQ"}));
    f << (!e.DispenseCg && ACertificatStatistique(e, 2, {1}) ? QStringLiteral("O")
                                                    : nonObtenu({"6G", "6TQ", "6TT", "7BP", "7CP"}));
    // This field exists only in network mode, like the identifier at the start and the
    // form-sections at the end. Adding or moving one shifts the positions AgeAnomalies tests.
    if (c.ModeReseau) {
        if (ACertificatStatistique(e, 5, {1}))
            f << QStringLiteral("O");
        else
            f << (StatParmi(court, {"6P", "6TQ"}) && StatParmi(e.CodeOptionGrpEtude, {"1403", "1208", "1209"})
                      ? QStringLiteral("N")
                      : QString());
    }
    f << GetAgeDecision(c, e, etude);
    if (c.ModeReseau)
        f << GetAgeFormeSections(e);
    return f;
}

QString BuildAgeLine(const QStringList &champs)
{
    QString ligne;
    for (const QString &champ : champs) {
        // The option code carries its own ";".
        ligne += champ == QLatin1String("erreur") ? QString() : champ;
        // Every field ends with one separator. "1403;" is not given a second, and "erreur" leaves
        // its column empty but still closed.
        if (!champ.endsWith(QLatin1Char(';')))
            ligne += QLatin1Char(';');
    }
    return ligne;
}

// The marker "erreur" counts as blank. The phrases of all blank fields are joined in field order,
// and an empty answer means that the line may go into the file.
QString AgeAnomalies(const QStringList &champs, bool modeReseau)
{
    QString texte;
    for (int i = 0; i < champs.size(); ++i) {
        const QString valeur = champs[i] == QLatin1String("erreur") ? QString() : champs[i];
        if (!IsBlank(valeur))
            continue;
        const char *phrase = nullptr;
        if (!modeReseau) {
            phrase = i < 20 ? kPhrasesAge[i] : nullptr;
        } else if (i == 0) {
            phrase = "Numéro de matricule DOC2 non précisé.";
        } else if ((i >= 15 && i <= 20) || i == 22) {
            // CEB to management certificate, and the form-sections' single
            // blank: the network's value where they do not apply.
            continue;
        } else if (i == 21) {
            phrase = kPhrasesAge[19];
        } else if (i > 21) {
            phrase = "Erreur non documentée. ";
        } else {
            // The network's fields start with the identifier, so the shared phrases sit one place
            // lower: a blank postal code is field 4 and takes phrase 3.
            phrase = kPhrasesAge[i - 1];
        }
        if (phrase)
            texte += QString::fromUtf8(phrase);
    }
    return texte;
}

QString BuildAgeFileName(const TContexteStatistique &c, int annee)
{
    if (c.ModeReseau)
        return c.IdentifiantEnvoi + QStringLiteral("_1509") + QString::number(annee + 1) +
               QStringLiteral(".csv");
    QString fase = c.Fase.trimmed();
    // Only one leading zero is removed, so "0123" gives "123" and "0012" gives "012".
    if (fase.startsWith(QLatin1Char('0')))
        fase.remove(0, 1);
    return fase + QStringLiteral("_1509") + QString::number(annee % 100).rightJustified(2, QLatin1Char('0')) +
           QStringLiteral(".csv");
}

QList<TLigneAge> ConstruitLignesAge(TEcole &ecole, const TContexteStatistique &c, int programYear,
                                    const std::function<void(int, int)> &progression)
{
    QList<TLigneAge> lignes;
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
            // Counted before the filter, so progress also advances on pupils who are left out of
            // the file.
            ++rang;
            const TEleveStatistique e = lecture.Lire(*eleve, programYear);
            if (EleveAgeRetenu(e)) {
                const QStringList champs = BuildAgeFields(c, e);
                lignes << TLigneAge{e.EleveId,
                                    e.Nom,
                                    e.Prenom,
                                    e.LibelleClasse,
                                    BuildAgeLine(champs),
                                    AgeAnomalies(champs, c.ModeReseau)};
            }
            if (progression)
                progression(rang, total);
        }
    }
    return lignes;
}

bool EcrireFichierAge(const QString &dossier, const TContexteStatistique &c, int annee,
                      const QList<TLigneAge> &lignes, QStringList *anomalies, QString *erreur)
{
    // A pupil with an anomaly keeps his entry in `lignes` for the caller, but his line is not
    // written.
    QStringList texte;
    for (const TLigneAge &l : lignes)
        if (l.Anomalie.isEmpty())
            texte << l.Ligne;
    return EcrireFichierStatistique(dossier, BuildAgeFileName(c, annee), texte, anomalies, erreur);
}
