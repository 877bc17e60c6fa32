/*
 * Turns a code read at the staff clock into an arrival or a departure stored in the database.
 * Scan() drops blank and repeated codes, has TrouvePersonnel() find the member, then opens or
 * closes a pair for the day and saves it. Between scans only m_derniers changes, the moment of the
 * last saved clocking for each code. Database exceptions end as a result or a trace line, so the
 * clock keeps running.
 */
#include "kiosks/timeclock/ControleurPointeuse.h"

#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/TraceLogs.h"
#include "model/school/Class_Personnel.h"
#include "organisation/Class_PersonnelPointeuse.h"

#include <memory>

TControleurPointeuse::TControleurPointeuse(int annee, bool parCarte) : m_annee(annee), m_parCarte(parCarte) {}

int TControleurPointeuse::TrouvePersonnel(const QString &texte, QString *nom, QString *prenom) const
{
    // The badge's code exactly; a matricule without its blanks on both sides.
    QString cherche = texte;
    // The query strips blanks from the stored matricule too, so "PB 12" and "PB12" meet. The trim
    // then takes off other white space at the ends, such as a tab.
    if (!m_parCarte) {
        cherche.remove(QLatin1Char(' '));
        cherche = cherche.trimmed();
    }
    // An empty code would otherwise match a member whose code is stored empty.
    if (cherche.isEmpty())
        return 0;
    try {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        // The staff list's order, so that a code held twice finds the member
        // the list would.
        q.SQL().Add(m_parCarte ? QStringLiteral("SELECT PERSONNEL_ID, NOM, PRENOM FROM PERSONNEL "
                                                "WHERE CODE_CARTE = :sCode ORDER BY NOM, PRENOM, PERSONNEL_ID")
                               : QStringLiteral("SELECT PERSONNEL_ID, NOM, PRENOM FROM PERSONNEL "
                                                "WHERE REPLACE(MATRICULE, ' ', '') = :sCode "
                                                "ORDER BY NOM, PRENOM, PERSONNEL_ID"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(cherche);
        q.Open();
        if (q.IsEmpty())
            return 0;
        if (nom)
            *nom = q.Fields(1).AsString();
        if (prenom)
            *prenom = q.Fields(2).AsString();
        return q.Fields(0).AsInteger();
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Pointeuse : recherche de la carte impossible : ") + e.Message());
        return 0;
    }
}

QImage TControleurPointeuse::PhotoPersonnel(int personnelId)
{
    TPersonnel personnel;
    personnel.Id = personnelId;
    QImage photo;
    try {
        personnel.GetPhoto(photo);
    } catch (const Exception &) {
        // Drops whatever was loaded before the failure, so the caller gets a null image.
        photo = QImage();
    }
    return photo;
}

TControleurPointeuse::TResultat TControleurPointeuse::Scan(const QString &texte)
{
    TResultat r;
    if (texte.trimmed().isEmpty())
        return r;
    const TDateTime maintenant = Clock::Now();
    // The reader may send one card twice while its owner is still in front
    // of the clock: that is one clocking.
    const auto dernier = m_derniers.constFind(texte);
    // Dates count in days, hence the factor 86400: a repeat after 3 seconds is ignored, one after
    // 5 counts. A negative gap means the clock was set back; without the first test the card would
    // stay ignored until the time caught up.
    if (dernier != m_derniers.cend() && maintenant - dernier.value() >= 0 &&
        (maintenant - dernier.value()) * 86400.0 < kSecondesAffichage)
        return r;

    r.PersonnelId = TrouvePersonnel(texte, &r.Nom, &r.Prenom);
    if (r.PersonnelId <= 0) {
        r.PersonnelId = 0;
        r.Etat = TEtat::Inconnu;
        r.Message = QStringLiteral("Carte non reconnue");
        return r;
    }

    // Day and time come from the same reading, so a scan at midnight cannot mix two days.
    const TDateTime jour = DateOnly(maintenant);
    try {
        TPersonnelsPointeuses pointages(m_annee, r.PersonnelId, jour);
        TPersonnelPointeuse *paire = pointages.FindByPersonnelAndDate(r.PersonnelId, jour);
        std::unique_ptr<TPersonnelPointeuse> nouvelle;
        if (!paire) {
            nouvelle = std::make_unique<TPersonnelPointeuse>();
            paire = nouvelle.get();
        }
        if (paire->TIME_DEBUT.IsZero()) {
            paire->TIME_DEBUT = maintenant;
            r.Etat = TEtat::Arrivee;
            r.Message = QStringLiteral("Bienvenue !");
        } else {
            // The previous TIME_FIN is not looked at, so this relies on the lookup returning an
            // open pair.
            paire->TIME_FIN = maintenant;
            r.Etat = TEtat::Depart;
            r.Message = QStringLiteral("À bientôt !");
        }
        paire->PERSONNEL_ID = r.PersonnelId;
        paire->DATE_POINTAGE = jour;
        // A new pair passes to the collection here; until then the unique_ptr frees it if
        // something throws.
        pointages.Add(nouvelle ? nouvelle.release() : paire);
        if (!pointages.Save())
            throw Exception(QStringLiteral("le pointage n'a pas été écrit"));
    } catch (const Exception &e) {
        WriteTraceLog(QStringLiteral("Pointeuse : pointage non enregistré : ") + e.Message());
        // Replaces the arrival or departure already set above, before the save was tried.
        r.Etat = TEtat::Echec;
        r.Message = QStringLiteral("Pointage non enregistré, veuillez réessayer");
        return r;
    }
    // Recorded only after a successful save, so a failed clocking can be retried at once.
    m_derniers.insert(texte, maintenant);
    return r;
}
