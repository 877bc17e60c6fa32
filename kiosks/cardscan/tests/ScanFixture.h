/*
 * Sets up everything a test of the card-scan kiosk needs: global parameters, meal types, two staff
 * rows and an ini file in a temporary folder, on top of a demo school year. The constructor picks
 * the pupils and staff members by rule and keeps their ids in fields, so tests never hard-code a
 * row. A test then adjusts the ini file if needed, starts a controller on the folder, scans, and
 * reads the outcome back from the journal, the stored meals or the loss file.
 */
#pragma once

#include "kiosks/KiosksSchema.h"
#include "kiosks/cardscan/ControleurScan.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"

#include <QFile>
#include <QTemporaryDir>

// The card-scan kiosk over the small demo school of 2024 (clock on
// 15 January 2025): one external pupil with a matricule, a staff member with
// a matricule, every meal type served at every kind of person, the kiosk
// folder a temporary one.
class ScanFixtureDabord
{
public:
    ScanFixtureDabord() { RegisterKiosksSchema(); }
};

// Bases are built from left to right, so the kiosk schema is registered before the RepasAnneeDb
// constructor runs. Swapping the two would register it too late for that constructor.
class ScanFixture : private ScanFixtureDabord, public RepasAnneeDb
{
protected:
    ScanFixture()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.REPA_ALERT = 5;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 1;
        GlobalParams.BORNE_INTE = 1;
        GlobalParams.BORNE_FACT = 1;
        GlobalParams.BORNE_PERS = 1;
        GlobalParams.R_IF_PAYAN = false;
        GlobalParams.R_IS_PAYAN = false;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        folder = dir.path();
        auto ecole = LoadYear();
        // Keeps the first pupil who has not left, is not the boarder and has a MATRICULE, then the
        // first later one whose class is on another site. With no such pupil, autreEleveId stays
        // 0.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || id == school.boarderId || e->MATRICULE.isEmpty())
                continue;
            if (!eleveId) {
                eleveId = id;
                matricule = e->GetMatricule();
                site = e->Classe ? e->Classe->CodeImplantation : QString();
            } else if (!autreEleveId && e->Classe && e->Classe->CodeImplantation != site) {
                autreEleveId = id;
                autreMatricule = e->GetMatricule();
            }
        }
        // The conditional yields the variable itself: the first eligible id goes into personnelId,
        // the second into technicienId, then the loop ends. With ids 4, 7, 9 and 4 archived,
        // personnelId is 7 and technicienId 9.
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId) {
                (personnelId ? technicienId : personnelId) = id;
                if (technicienId)
                    break;
            }
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'PERS 77', FLG_REPAS_GRATUIT = 0 WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(personnelId));
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'TECH01', FLG_ACCES_BORNE_TECH = 1 WHERE "
                               "PERSONNEL_ID = %1")
                    .arg(technicienId));
        Reglages({{"Mode", "0"}, {"TypeRepas", QString::number(repas.id)}, {"LibelleRepas", "Repas chaud"}});
    }

    // Loads the file before writing, so a test that names one key leaves the others as the
    // constructor set them.
    void Reglages(const QList<std::pair<const char *, QString>> &valeurs) const
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    // A failed start is reported with the controller's message but does not end the test, and the
    // controller is returned all the same.
    std::unique_ptr<TControleurScan> Borne(bool offline = false) const
    {
        auto c = std::make_unique<TControleurScan>(folder);
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        return c;
    }

    QList<TLigneMouvement> Lignes(TDateTime jour = Clock::Today()) const
    {
        TJournalBorne journal(folder);
        QList<TLigneMouvement> lignes;
        QString erreur;
        journal.ReadMovementLines(jour, lignes, erreur);
        return lignes;
    }

    // An id of 0 stands for the fixture's own pupil, or its staff member when staff is true.
    int RowsToday(bool staff = false, int id = 0) const
    {
        return int(Stored(staff, id ? id : (staff ? personnelId : eleveId), Clock::Today()).size());
    }

    bool LossFile() const { return QFile::exists(folder + QStringLiteral("/HorsConnexion.csv")); }

    // A meal row written as another kiosk or the account windows would.
    static int AjouteRepas(int eleve, int personnel, int typeId, TDateTime jour, bool reservation, bool pris,
                           int supplement1 = 0, int annee = kYear)
    {
        // A nonzero eleve opens the pupil's list; otherwise personnel is the owner, so callers
        // pass 0 for the one that does not apply.
        TRepasElevesReduit liste(annee, eleve ? eleve : personnel, eleve != 0, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = DateOnly(jour);
        r->HEURE_REPAS = TDateTime::EncodeTime(8, 0, 0);
        r->FLG_RESERVATION = reservation;
        r->FLG_REPAS_PRIS = pris;
        r->TYPE_SUPPLEMENT[0] = supplement1;
        r->ANNEE_SCOLAIRE = annee;
        r->COUT = Cents(350);
        liste.Add(r);
        liste.Save();
        // Read after Save, while the list that received the row still exists.
        return r->Id;
    }

    // A database lost at that step of the controller.
    static std::function<void(TEtapeScan)> PanneA(TEtapeScan etape)
    {
        // The step is captured by value, because the returned function is called long after PanneA
        // has ended.
        return [etape](TEtapeScan e) {
            if (e == etape)
                throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("serveur injoignable"));
        };
    }

    // Deleted with its contents when the fixture goes, so no test finds the files of another.
    QTemporaryDir dir;
    QString folder;
    int eleveId = 0;
    QString matricule;
    QString site;
    int autreEleveId = 0; // a pupil of the other site
    QString autreMatricule;
    int personnelId = 0;  // MATRICULE "PERS 77"
    int technicienId = 0; // MATRICULE "TECH01", FLG_ACCES_BORNE_TECH
};
