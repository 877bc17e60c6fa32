/*
 * Reads teachers from an import file, finds a free login for a teacher, and chooses between
 * archiving and deleting one. The login work takes two steps: PseudosPris gathers the upper-cased
 * logins in use, and PseudoDistinct alters a proposed login until it is outside that set.
 * Archiving also reaches the linked staff member through the state's Personnels.
 */
#include "organisation/AttributionProfesseurs.h"

#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Parents.h"
#include "organisation/AttributionEtat.h"

#include <QStringList>

int TitreProfesseurImporte(const QString &titre)
{
    // " mme " gives 2, but "M." gives 0, since the full stop is not removed.
    const QString t = titre.trimmed().toUpper();
    if (t == QLatin1String("MME"))
        return 2;
    if (t == QLatin1String("M"))
        return 1;
    return 0;
}

QList<TProfesseurImporte> LitProfesseursImportes(const QByteArray &contenu)
{
    QList<TProfesseurImporte> professeurs;
    const QStringList lignes = DecodeImportedText(contenu).split(QLatin1Char('\n'));
    for (int i = 0; i < lignes.size(); ++i) {
        QString ligne = lignes[i];
        // The password is the last field and is kept untrimmed, so a carriage return left here
        // would become part of it.
        if (ligne.endsWith(QLatin1Char('\r')))
            ligne.chop(1);
        if (ligne.trimmed().isEmpty())
            continue;
        const QStringList champs = ligne.split(QLatin1Char(';'));
        // More than four fields are accepted, and those after the fourth are not read.
        if (champs.size() < 4)
            throw Exception(QStringLiteral("La ligne %1 du fichier ne contient pas les quatre champs "
                                           "« titre;nom;prénom;mot de passe ». Aucun professeur n'a été importé.")
                                .arg(i + 1));
        professeurs.append({TitreProfesseurImporte(champs[0]), champs[1].trimmed(), champs[2].trimmed(), champs[3]});
    }
    return professeurs;
}

QSet<QString> PseudosPris(TAttributionEtat &etat, const TProfesseur *professeur)
{
    QSet<QString> pris;
    if (etat.Ecole)
        if (TParents *parents = etat.Ecole->GetParents())
            for (int i = 0; i < parents->Count(); ++i)
                pris.insert(parents->GetItem(i)->CODE_LOGIN.toUpper());
    // The teacher being edited is left out, otherwise keeping their own login would count as a
    // clash.
    if (etat.Professeurs)
        for (int i = 0; i < etat.Professeurs->Count(); ++i)
            if (const TProfesseur *p = etat.Professeurs->GetItem(i); p != professeur)
                pris.insert(p->CODE_LOGIN.toUpper());
    // People without a login all add an empty text, which must not make an empty pseudo look
    // taken.
    pris.remove(QString());
    return pris;
}

// Clashes are tested in upper case but the result keeps the case of `code`. With DUPONT and
// DUPONT1 taken, "dupont" becomes "dupont1", then "dupont2". Digits already in the code change
// too: "a1" becomes "a11", then "a22".
QString PseudoDistinct(const QString &code, const QSet<QString> &pris)
{
    if (!pris.contains(code.toUpper()))
        return code;
    QString pseudo = code + QLatin1Char('1');
    for (int n = 1; pris.contains(pseudo.toUpper()); ++n)
        pseudo.replace(QString::number(n), QString::number(n + 1));
    return pseudo;
}

bool ProfesseurAArchiver(TAttributionEtat &etat, TProfesseur *professeur)
{
    for (const TClasse *grille : etat.Grilles) {
        TMatieresClasse *matieres = etat.MatieresClasseChargees(grille);
        if (!matieres)
            continue;
        for (int i = 0; i < matieres->Count(); ++i)
            // Without a common teacher, the class subject's own list (read
            // when it was not yet).
            if (matieres->GetItem(i)->IsProfesseur(professeur))
                return true;
    }
    // Reached when no loaded grid names the teacher; stored rows may still do so, for instance in
    // a grid that is not loaded.
    return etat.Professeurs && etat.Professeurs->IsUtilise(professeur);
}

void ArchiveProfesseur(TAttributionEtat &etat, TProfesseur *professeur, bool archive)
{
    professeur->OBSOLETE = archive;
    etat.Professeurs->Modify(professeur);
    // A teacher not saved yet has no Id by which a staff member could be found.
    if (!etat.Personnels || professeur->Id <= 0)
        return;
    if (TPersonnel *personnel = etat.Personnels->FindByProfId(professeur->Id)) {
        personnel->Archiver = archive;
        etat.Personnels->Add(personnel);
    }
}
