/*
 * Builds the rows of two payment views and the wording of the library view's recap. The teacher's
 * view goes from the teacher's fees to their attributions, then asks the payments for each pupil's
 * balance; a row's state follows from that balance, and a fee's state from its rows. The library
 * view reads the flags and remarks first, then walks the classes and keeps the pupils not marked
 * as paid. Nothing here writes to the database.
 */
#include "fees/VuesPaiement.h"

#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>

QString TLigneVisionProf::Etat() const
{
    return EnOrdre ? QStringLiteral("En ordre") : QStringLiteral("Non payé");
}

bool TNoeudVisionProf::EnOrdre() const
{
    // A fee without rows passes the loop and counts as in order, so it takes the paid colour.
    for (const TLigneVisionProf &l : Eleves)
        if (!l.EnOrdre)
            return false;
    return true;
}

QList<TNoeudVisionProf> BuildTeacherFeeView(TEcole &ecole, int professeurId)
{
    QList<TNoeudVisionProf> vue;
    TAllFrais *fees = ecole.GetAllFrais();
    QList<TFrais *> frais;
    if (professeurId > 0)
        fees->ListFeesOfTeacher(frais, professeurId);
    if (frais.isEmpty())
        return vue;
    TFraisEleves2 *attributions = ecole.GetFraisEleves();
    TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
    // The teacher's fees' rows in one walk of the year's attributions.
    QHash<int, QList<int>> elevesParFrais;
    // A fee can be listed twice for one teacher; the set folds the repeats, so the walk below
    // appends each attribution once.
    QSet<int> siens;
    for (const TFrais *f : frais)
        siens.insert(f->Id);
    for (int i = 0; i < attributions->Count(); ++i) {
        const TFraisEleve2 *a = attributions->GetItem(i);
        if (siens.contains(a->FRAIS_ID))
            elevesParFrais[a->FRAIS_ID].append(a->ELEVE_ID);
    }
    for (TFrais *f : frais) {
        TNoeudVisionProf noeud;
        noeud.Frais = f;
        noeud.Libelle = f->LIBELLE;
        // A fee without attributions gives an empty list here and still gets its node.
        for (int eleveId : elevesParFrais.value(f->Id)) {
            TEleve *eleve = ecole.GetEleveById(eleveId);
            if (!eleve)
                continue;
            TLigneVisionProf ligne;
            ligne.Eleve = eleve;
            ligne.Nom = eleve->GetNomPrenom();
            ligne.Classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
            // Zero counts as in order, and so does a credit: a balance of 5 passes, one of -5 does
            // not.
            ligne.EnOrdre = paiements->Balance(*f, eleveId, *fees) >= Currency();
            noeud.Eleves.append(ligne);
        }
        vue.append(noeud);
    }
    return vue;
}

QList<TLigneBiblio> ListUnpaidLibrary(TEcole &ecole)
{
    // One read of the flags and remarks rather than two queries a pupil.
    QSet<int> payes;
    QHash<int, QString> remarques;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, BIBLIO_PAYE, REMARQUE_PAIEMENT FROM INFO_ELEVE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        // Only "1" after trimming marks a payment. A pupil with a NULL flag, or with no INFO_ELEVE
        // row, stays out of the set and is listed as unpaid.
        if (q.Fields(1).AsString().trimmed() == QLatin1String("1"))
            payes.insert(id);
        const QString remarque = q.Fields(2).AsString().trimmed();
        if (!remarque.isEmpty())
            remarques.insert(id, remarque);
    }
    QList<TLigneBiblio> lignes;
    // A pupil met in a second class is skipped, so the row carries the label of the first class in
    // the year's order.
    QSet<int> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            if (!eleve || eleve->FlgSortie || payes.contains(eleve->ELEVE_ID) ||
                vus.contains(eleve->ELEVE_ID))
                continue;
            vus.insert(eleve->ELEVE_ID);
            lignes.append({eleve, eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM,
                           classe->GetLibelle(), remarques.value(eleve->ELEVE_ID)});
        }
    }
    return lignes;
}

QString TexteRecapBiblio(int nombre)
{
    if (nombre == 0)
        return QStringLiteral("Tous les élèves sont en ordre de paiement");
    if (nombre == 1)
        return QStringLiteral("Un élève n'est pas en ordre de paiement !");
    return QString::number(nombre) + QStringLiteral(" élèves ne sont pas en ordre de paiement !");
}

QString SousTitreRecapBiblio(TDateTime maintenant)
{
    const QTime heure = maintenant.ToTime();
    // The minutes are padded to two digits but the hour is not: 14:30 gives "14h30" and 8:05 gives
    // "8h05".
    return QStringLiteral("Situation au ") + FormatDateFull(maintenant) + QStringLiteral(" à ") +
           QString::number(heure.hour()) + QLatin1Char('h') +
           QStringLiteral("%1").arg(heure.minute(), 2, 10, QLatin1Char('0'));
}
