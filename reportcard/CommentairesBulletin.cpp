/*
 * Builds the subject cards of the comments view and stores the communication addressed to all
 * pupils. CartesCommentaires reads each line's formatted grade once and uses it for both the text
 * shown and the stripe, which StatutCote works out. Storing goes from the rights check to the
 * settings table, then to the copy in memory, so that both hold the same text.
 */
#include "reportcard/CommentairesBulletin.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Professeurs.h"

#include <QStringList>

TStatutCarte StatutCote(const QString &cote, bool echec, bool sousSoixante)
{
    // Works on a trimmed, upper-case copy, so " tb " counts as "TB".
    const QString c = cote.trimmed().toUpper();
    if (c.isEmpty() || c == QLatin1String("NC"))
        return StatutAucun;
    double valeur = 0;
    // For a number, failure wins over the below-sixty test. Letters ignore both flags and go by
    // the letter alone.
    if (EvalNumbers::ReadNumber(c, &valeur)) {
        if (echec)
            return StatutEchec;
        return sousSoixante ? StatutFaible : StatutReussi;
    }
    if (c == QLatin1String("TB") || c == QLatin1String("B"))
        return StatutReussi;
    if (c == QLatin1String("S"))
        return StatutFaible;
    if (c == QLatin1String("F") || c == QLatin1String("I"))
        return StatutEchec;
    return StatutAucun;
}

QList<TCarteCommentaire> CartesCommentaires(TBulletinElevePeriode *periode)
{
    QList<TCarteCommentaire> cartes;
    TBulletinEleveMatieres *lignes = periode ? periode->GetMatieres() : nullptr;
    // A null period or a period without lines gives an empty list.
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (l->GetRemarques().isEmpty())
            continue;
        TCarteCommentaire carte;
        carte.Matiere = l->GetLibelleMatiere();
        QList<TProfesseur *> profs;
        // Null entries are skipped, so the names are joined without an empty part between two
        // slashes.
        l->ListeProfesseurs(profs);
        QStringList noms;
        for (const TProfesseur *p : profs)
            if (p)
                noms << p->GetDisplayName();
        carte.Professeurs = noms.join(QLatin1Char('/'));
        QString cote;
        l->GetCoteFormatee(cote);
        carte.Statut = StatutCote(cote, l->IsEchec(), l->EstSousSoixante());
        double valeur = 0;
        // Only a numeric grade gets its maximum: 12 out of 20 reads "12/20", while "TB" stays as
        // it is.
        if (cote.trimmed().isEmpty() || cote.trimmed().toUpper() == QLatin1String("NC"))
            carte.Cote = QStringLiteral("non coté");
        else if (EvalNumbers::ReadNumber(cote, &valeur))
            carte.Cote = cote + QLatin1Char('/') + EvalNumbers::FormatGeneral(l->GetCoteMaxPeriode(), 4);
        else
            carte.Cote = cote;
        carte.Remarque = l->GetRemarques();
        cartes << carte;
    }
    return cartes;
}

void EnregistreCommunicationGenerale(const QString &texte)
{
    // A report-card setting, as the class communications.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    // Binds the value the same way for both statements: an empty text is stored as NULL, not as an
    // empty string.
    const auto lie = [&texte](TQuery &q) {
        if (texte.isEmpty())
            q.ParamByName(QStringLiteral("sValeur")).Clear();
        else
            q.ParamByName(QStringLiteral("sValeur")).SetAsString(texte);
    };
    TQueryInternal maj;
    maj.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = 'COMM_BULLE'"));
    lie(maj);
    maj.ExecSQL();
    // No row touched means the setting does not exist yet, so it is added. Updating first avoids a
    // second row for the same code.
    if (maj.RowsAffected() == 0) {
        TQueryInternal ajout;
        ajout.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('COMM_BULLE', :sValeur)"));
        lie(ajout);
        ajout.ExecSQL();
    }
    // The settings' table, read once, is read again at its next use.
    DataModule1->TblParam.Close();
    // Code that reads the global copy sees the new text without going back to the table.
    GlobalParams.COMM_BULLE = texte;
}
