/*
 * Turns the successful pupils of the given classes into transmission files. The two entry
 * functions sort those pupils into pending files, by teaching type or by certificate type, and
 * pass them one at a time to Ecrit, which orders the pupils, has a line built and encoded for
 * each, and writes the file. One TResultatTransmission goes through these calls and gathers paths
 * and warnings; once it holds an error, the Ecrit calls that follow return at once. The pending
 * files point into the caller's list of classes, which must therefore stay unchanged until the
 * entry function returns.
 */
#include "internships/TransmissionCertificats.h"

#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace {

// It also opens and closes the line, so the 19 fields of a line stand between 20 separators.
const QString kSeparateur = QStringLiteral("#$#");

// Borrowed pointers into the caller's classes, nothing owned. The class goes along because the
// first field of the line comes from its teaching type.
struct TEleveTransmis
{
    const TClasseCertificat *Classe = nullptr;
    const TEleveCertificat *Eleve = nullptr;
};

QString NomEleve(const TEleveCertificat &e)
{
    return e.Nom + QLatin1Char(' ') + e.Prenom;
}

// Pupils grouped by annex key, the groups sorted, each in class order.
std::vector<TEleveTransmis> TriesParCle(std::vector<TEleveTransmis> eleves)
{
    // The sort must be stable: pupils with the same key keep the order in which the classes were
    // walked. The vector is a copy, so the pending file keeps its own order.
    std::stable_sort(eleves.begin(), eleves.end(), [](const TEleveTransmis &a, const TEleveTransmis &b) {
        return a.Eleve->CleAnnexe < b.Eleve->CleAnnexe;
    });
    return eleves;
}

// One file still in memory. The flags decide which optional fields Ligne fills and which pupil
// data it then requires.
struct TFichierTransmission
{
    QString Genre;
    QString Groupe;           // the file's group code
    // Fills field 12 and makes the date of success in the first upper year mandatory.
    bool AnnexeA = false;
    bool GroupeGeneral = false;     // field 3 instead of field 4
    bool SixiemeQualification = false; // fields 13 and 14
    std::vector<TEleveTransmis> Eleves;
};

// A value must keep the fields in place: the separator and line breaks are
// replaced by a blank, and the change is reported.
QString Champ(const QString &valeur, const TEleveCertificat &e, QStringList &avertissements)
{
    QString v = valeur;
    const bool separateur = v.contains(kSeparateur);
    const bool saut = v.contains(u'\r') || v.contains(u'\n');
    if (!separateur && !saut)
        return v;
    // The pair CR LF goes before the lone characters: "a\r\nb" becomes "a b" with one blank, where
    // the other order would leave two.
    v.replace(kSeparateur, QStringLiteral(" "));
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    // The value is quoted without its line breaks, so that the warning stays on one line. When it
    // held both a separator and a line break, the separator alone is named.
    avertissements.append(QStringLiteral("La valeur « %1 » de l'élève %2 contient %3 : remplacé par un blanc.")
                              .arg(ReplaceLineBreaksWith(valeur, QStringLiteral(" ")), NomEleve(e),
                                   separateur ? QStringLiteral("le séparateur « #$# »")
                                              : QStringLiteral("un retour à la ligne")));
    return v;
}

// The line of a pupil; empty (and a warning) when a required study row is missing.
QString Ligne(const TContexteDocumentsCertificats &c, const TFichierTransmission &f, const TEleveTransmis &t,
              QStringList &avertissements)
{
    const TEleveCertificat &e = *t.Eleve;
    const TClasseCertificat &classe = *t.Classe;
    QString champ12;
    if (f.AnnexeA) {
        // An empty date cannot give a school year, so the pupil is dropped with a warning and the
        // rest of the file goes on.
        if (e.ReussitePremiereSuperieur.IsZero()) {
            avertissements.append(QStringLiteral("Erreur de traitement de la date de réussite de la 1re année du "
                                                 "cycle supérieur\r\npour l'élève : ") +
                                  NomEleve(e));
            return {};
        }
        // A success on 28 June 2023 gives "20230901"; one in March 2023 gives "20220901".
        champ12 = QString::number(AnneeScolaireDe(e.ReussitePremiereSuperieur)) + QStringLiteral("0901");
    }
    QString champ13, champ14;
    if (f.SixiemeQualification) {
        // The date is tested before the option, and the first one missing ends the line: a pupil
        // lacking both gets one warning.
        if (e.InscriptionSixieme.IsZero()) {
            avertissements.append(QStringLiteral("Erreur de traitement de la date d'obtention du certificat de "
                                                 "qualification de 6e année\r\npour l'élève : ") +
                                  NomEleve(e));
            return {};
        }
        if (e.OptionSixieme.trimmed().isEmpty()) {
            avertissements.append(QStringLiteral("Le code de l'option groupée de la 6e année de qualification est "
                                                 "manquant \r\npour l'élève : ") +
                                  NomEleve(e));
            return {};
        }
        champ13 = e.OptionSixieme;
        champ14 = QString::number(AnneeScolaireDe(e.InscriptionSixieme)) + QStringLiteral("0901");
    }
    // The position in this list is the field number, so a field that does not apply stays as an
    // empty string instead of being left out. With school year 2023, field 2 is "20230901" and
    // field 15 is "20240915" for session 2, "20240630" otherwise.
    const QStringList champs{
        (classe.TypeEnseignement == 1 || classe.TypeEnseignement == 4) ? QStringLiteral("1") : QStringLiteral("2"),
        QString::number(c.AnneeScolaire) + QStringLiteral("0901"),
        f.GroupeGeneral ? e.CodeDominante : QString(),
        f.GroupeGeneral ? QString() : e.CodeOptionGrp + QStringLiteral("#|#") + e.HeureOptionGrp,
        CodeEtnicTransmission(e.CodeEtnic, e.Langue1, e.Langue2, e.Langue3),
        e.Nom,
        e.Prenom,
        e.CodeSexe,
        e.LieuNaissance,
        e.CodePaysNaissance,
        FormatDateYYYYMMDD(e.DateNaissance),
        champ12,
        champ13,
        champ14,
        QString::number(c.AnneeScolaire + 1) + (c.Session == 2 ? QStringLiteral("0915") : QStringLiteral("0630")),
        c.NomDir,
        c.PrenomDir,
        c.DirFemme ? QStringLiteral("F") : QStringLiteral("M"),
        e.ResultatGestion == 1 ? QStringLiteral("O") : QStringLiteral("N"),
    };
    // Champ cleans the values one by one before they are joined; done on the finished line, it
    // would remove the separators themselves.
    QString ligne = kSeparateur;
    for (const QString &champ : champs)
        ligne += Champ(champ, e, avertissements) + kSeparateur;
    return ligne + QStringLiteral("\r\n");
}

// Windows-1252 bytes; a character the code page lacks becomes "?" and is reported.
QByteArray Cp1252(const QString &texte, const TEleveCertificat &e, QStringList &avertissements)
{
    QByteArray b;
    // One byte comes out for each QChar, whether known or replaced, so this size is exact.
    b.reserve(texte.size());
    QString absents;
    for (const QChar ch : texte) {
        const int code = Cp1252Code(ch);
        if (code < 0) {
            b.append('?');
            // A character is listed once however often it occurs, and the whole line gives a
            // single warning.
            if (!absents.contains(ch))
                absents += ch;
        } else {
            b.append(char(code));
        }
    }
    if (!absents.isEmpty())
        avertissements.append(QStringLiteral("Les caractères « %1 » de l'élève %2 n'existent pas dans le jeu de "
                                             "caractères du fichier : remplacés par « ? ».")
                                  .arg(absents, NomEleve(e)));
    return b;
}

// Adds one file to the result, or leaves the result's paths alone when there is nothing to write.
// Warnings raised by skipped pupils are kept in both cases.
void Ecrit(const TContexteDocumentsCertificats &c, const QString &dossier, const TFichierTransmission &f,
           TResultatTransmission &r)
{
    if (!r.Erreur.isEmpty() || f.Eleves.empty())
        return;
    QByteArray contenu;
    for (const TEleveTransmis &t : TriesParCle(f.Eleves)) {
        const QString ligne = Ligne(c, f, t, r.Avertissements);
        if (!ligne.isEmpty())
            contenu += Cp1252(ligne, *t.Eleve, r.Avertissements);
    }
    // Reached when Ligne refused the whole group: no empty file is created.
    if (contenu.isEmpty())
        return;
    const QString chemin =
        QDir(dossier).filePath(NomFichierTransmission(c.NumFase, f.Genre, f.Groupe, c.AnneeScolaire, c.Session));
    // QSaveFile writes beside the target and replaces it at commit. A failed open, a short write
    // or a failed commit thus leaves an earlier file of that name as it was.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size() || !fichier.commit()) {
        r.Erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(chemin, fichier.errorString());
        return;
    }
    r.Fichiers.append(chemin);
}

// The diploma must have been obtained in the session being transmitted; a success in the other
// session does not count.
bool Reussit(const TContexteDocumentsCertificats &c, const TEleveCertificat &e)
{
    return e.Present() && e.Resultat == 1 && e.SessionDiplome == c.Session;
}

} // namespace

// An error comes before any success text, and says how many files had already been written, since
// those stay on disk. Warnings are not part of the text: the caller has to show them from
// Avertissements.
QString TResultatTransmission::Message() const
{
    if (!Erreur.isEmpty())
        return Fichiers.isEmpty() ? Erreur
                                  : Erreur + QStringLiteral("\r\n%1 fichier(s) ont été créés avant l'erreur.")
                                                 .arg(Fichiers.size());
    if (Fichiers.isEmpty())
        return QStringLiteral("Aucun fichier n'a été créé : aucun élève sélectionné n'a obtenu ce certificat "
                              "dans cette session.");
    if (Fichiers.size() == 1)
        return QStringLiteral("Les fichiers de données ont été créés avec succès (1 fichier).");
    return QStringLiteral("Les fichiers de données ont été créés avec succès (%1 fichiers).").arg(Fichiers.size());
}

QString NomFichierTransmission(const QString &fase, const QString &genre, const QString &groupe, int annee,
                               int session)
{
    // The number conversion drops leading zeros, and text that is no number gives 0. FASE "0123",
    // kind "CESS", group "7", year 2023 and session 2 give "9_123__CESS_7_20240630_3.txt": the
    // session changes the last figure, not the date.
    return QStringLiteral("9_") + QString::number(fase.trimmed().toLongLong()) + QStringLiteral("__") + genre +
           QLatin1Char('_') + groupe + QLatin1Char('_') + QString::number(annee + 1) + QStringLiteral("0630_") +
           (session == 2 ? QStringLiteral("3") : QStringLiteral("1")) + QStringLiteral(".txt");
}

QString CodeEtnicTransmission(const QString &codeEtnic, const QString &langue1, const QString &langue2,
                              const QString &langue3)
{
    // The order of the replacements matters: "),", which ends one entry and starts the next, must
    // go before the lone ")" is removed. "12(3), 45([LM1])" with first language "A" becomes
    // "12#|#3#*#45#|#2007".
    QString s = codeEtnic;
    s.remove(u' ');
    s.replace(QStringLiteral("),"), QStringLiteral("#*#"));
    s.remove(u')');
    s.replace(u'(', QStringLiteral("#|#"));
    const QString l1 = langue1.trimmed().toUpper();
    const QString l2 = langue2.trimmed().toUpper();
    const QString l3 = langue3.trimmed().toUpper();
    // The code depends on the position as well as on the letter: "A" gives 2007 as first language
    // and 2120 as second.
    if (l1 == QLatin1String("A"))
        s.replace(QStringLiteral("[LM1]"), QStringLiteral("2007"));
    else if (l1 == QLatin1String("N"))
        s.replace(QStringLiteral("[LM1]"), QStringLiteral("2008"));
    if (l2 == QLatin1String("A"))
        s.replace(QStringLiteral("[LM2]"), QStringLiteral("2120"));
    else if (l2 == QLatin1String("N"))
        s.replace(QStringLiteral("[LM2]"), QStringLiteral("2121"));
    if (l3 == QLatin1String("E"))
        s.replace(QStringLiteral("[LM3]"), QStringLiteral("2213"));
    return s;
}

int AnneeScolaireDe(TDateTime date)
{
    // 31 May 2024 gives 2023, 1 June 2024 gives 2024. Ligne rules out empty dates before calling.
    return date.Month() > 5 ? date.Year() : date.Year() - 1;
}

TResultatTransmission EcrireTransmissionAnnexeA(const TContexteDocumentsCertificats &c,
                                                const QList<TClasseCertificat> &classes, const QString &dossier)
{
    // Groups in the order 1, 3, 2, 5; alternance classes make the file "3".
    TFichierTransmission fichiers[4];
    fichiers[0].Groupe = QStringLiteral("1");
    fichiers[0].GroupeGeneral = true;
    fichiers[1].Groupe = QStringLiteral("2");
    fichiers[2].Groupe = QStringLiteral("7");
    fichiers[2].SixiemeQualification = true;
    fichiers[3].Groupe = QStringLiteral("3");
    for (TFichierTransmission &f : fichiers) {
        f.Genre = QStringLiteral("CESS");
        f.AnnexeA = true;
    }
    for (const TClasseCertificat &classe : classes) {
        // The order of the tests counts: a technical section goes to group "2" whatever its
        // teaching type, even type 2 or 5. A class matching no test is left out.
        int i = -1;
        if (classe.TypeEnseignement == 1 && !classe.SectionTechnique)
            i = 0;
        else if (classe.TypeEnseignement == 3 || classe.SectionTechnique)
            i = 1;
        else if (classe.TypeEnseignement == 2)
            i = 2;
        else if (classe.TypeEnseignement == 5)
            i = 3;
        if (i < 0)
            continue;
        // Pupils exempted through DispenseCG are excluded here, a condition that the
        // procès-verbaux do not have.
        for (const TEleveCertificat &e : classe.Eleves)
            if (Reussit(c, e) && !e.DispenseCG)
                fichiers[i].Eleves.push_back({&classe, &e});
    }
    TResultatTransmission r;
    for (const TFichierTransmission &f : fichiers)
        Ecrit(c, dossier, f, r);
    return r;
}

TResultatTransmission EcrireTransmissionPV(const TContexteDocumentsCertificats &c,
                                           const QList<TClasseCertificat> &classes, const QString &dossier)
{
    // One file to produce: its kind, and the level and teaching type a class must have to feed it.
    struct TCible
    {
        const char *Genre;
        int Niveau;
        int TypeEnseignement;
    };
    std::vector<TCible> cibles;
    // Two targets may share a kind, as for types 4 and 6; their teaching types differ, so the
    // group code keeps the file names apart. Another type gives no target, hence a result without
    // files.
    switch (c.TypeCertificat) {
    case 3: cibles = {{"CePE1", 6, 2}, {"CePE2", 7, 3}}; break;
    case 4: cibles = {{"CqPE1", 6, 3}, {"CqPE1", 6, 2}}; break;
    case 6: cibles = {{"AcPE1", 7, 2}, {"AcPE1", 7, 3}}; break;
    default: break;
    }
    TResultatTransmission r;
    for (const TCible &cible : cibles) {
        TFichierTransmission f;
        f.Genre = QString::fromLatin1(cible.Genre);
        f.Groupe = cible.TypeEnseignement == 2 ? QStringLiteral("7") : QStringLiteral("2");
        // Type 6 alone asks for the sixth-year option and date, so Ligne may drop pupils there.
        f.SixiemeQualification = c.TypeCertificat == 6;
        for (const TClasseCertificat &classe : classes) {
            if (classe.Niveau != cible.Niveau || classe.TypeEnseignement != cible.TypeEnseignement)
                continue;
            for (const TEleveCertificat &e : classe.Eleves)
                if (Reussit(c, e))
                    f.Eleves.push_back({&classe, &e});
        }
        Ecrit(c, dossier, f, r);
    }
    return r;
}
