/*
 * Builds the meal balance reminders and sends them by SMS to pupils' families or to staff. A batch
 * goes through the right to write, then the check that each person has a number, then the building
 * of recipients with their finished texts, then the choice of route and the sending. Pupils and
 * staff share the text filling and the sending, and differ in where the number comes from and in
 * how the SMS date is stored. Printed reminders take a separate path and only leave a document in
 * the pupil's log.
 */
#include "meals/RappelsRepas.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

namespace {

// Works on its own copy of the text, so the batch's Modele serves again for the next person. The
// replacements run one after another: a value put in early is itself searched for the later
// placeholders.
QString RappelsRepasRemplit(QString texte, const TRappelSms &rappel, const QString &communication,
                            const QString *prenom, int soldeId)
{
    texte.replace(QLatin1String("[Montant]"), rappel.Montant);
    texte.replace(QLatin1String("[CompteBancaire]"), GlobalParams.REPA_COMPT);
    // The closing bracket is part of the pattern, so this leaves "[Communication_Bank]" whole for
    // the next line. Both receive the same value.
    texte.replace(QLatin1String("[Communication]"), communication);
    texte.replace(QLatin1String("[Communication_Bank]"), communication);
    if (prenom)
        texte.replace(QLatin1String("[PrenomEleve]"), *prenom);
    // A person missing from Soldes keeps the literal "[Solde]" in the text, whereas an empty
    // balance that is present replaces it.
    const auto solde = rappel.Soldes.constFind(soldeId);
    if (solde != rappel.Soldes.constEnd())
        texte.replace(QLatin1String("[Solde]"), *solde);
    return texte;
}

// The reminders write each person's last SMS date: only a user who may
// change the data sends them, refused before anything is sent.
bool RappelsRepasRefuseDroit(TResultatRappelSms &r)
{
    if (PeutEcrire())
        return false;
    r.Refuse = true;
    r.Message = kRefusDroit;
    return true;
}

// The route is tested before anything else, so a school without one gets a refusal and no date is
// written. The result then repeats what EnvoieSms reports.
TResultatRappelSms RappelsRepasEnvoie(const QList<TSmsDestinataire> &liste, const TRappelSms &rappel)
{
    TResultatRappelSms r;
    if (SmsRoute(TFenetreSms::RappelRepas, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif) ==
        TRouteSms::Aucune) {
        r.Refuse = true;
        r.Message = kAucunMoyenSms;
        return r;
    }
    TParametresEnvoiSms p;
    p.Fenetre = TFenetreSms::RappelRepas;
    p.Compte = CompteSmsEcole();
    p.Date = rappel.Jour;
    int position = 0;
    // The callback captures locals by reference, `position` among them, so it may only run while
    // this function is still active.
    p.ApresEnvoi = [&](const TSmsDestinataire &d) {
        if (d.Eleve)
            SetDateSmsRepas(*d.Eleve, rappel.Jour);
        else if (d.Personnel)
            SetDateSmsRepasPersonnel(*d.Personnel, rappel.Jour);
        // Progression is optional, and calling an empty std::function would throw. Positions start
        // at 0 and count SMS, not persons: two pupils, one with a second number, give 0, 1, 2 out
        // of 3.
        if (rappel.Progression)
            rappel.Progression(position, int(liste.size()),
                               d.Eleve ? d.Eleve->GetNomPrenom()
                                       : d.Personnel->Nom + QLatin1Char(' ') + d.Personnel->Prenom);
        ++position;
    };
    const TResultatEnvoiSms envoi = EnvoieSms(p, liste);
    r.Envoyes = envoi.Envoyes;
    r.Interrompu = envoi.Interrompu;
    r.Message = envoi.Message;
    return r;
}

} // namespace

QStringList RapportsLettresSoldesRepas(bool fondamental)
{
    QStringList noms{QStringLiteral("Document d'approvisionnement du compte"),
                     QStringLiteral("Document de rappel")};
    if (fondamental)
        noms << QStringLiteral("Document d'approvisionnement du compte au fondamental");
    return noms;
}

QString NomRappelRepas(TDateTime jour)
{
    return QStringLiteral("Rappel pour les repas à la date du") + FormatDateShort(jour);
}

// Null entries are skipped, and a pupil counts only when AjouteDocument returns true, so the
// number can be lower than the size of the list.
int JournaliseRappelsRepas(const QList<TEleve *> &eleves, TDateTime jour)
{
    const QString nom = NomRappelRepas(jour);
    int journalises = 0;
    for (TEleve *eleve : eleves)
        if (eleve && eleve->AjouteDocument(nom, tcLettre, 0, jour))
            ++journalises;
    return journalises;
}

void SetDateSmsRepas(TEleve &eleve, TDateTime jour)
{
    // Made first when missing, so that two workstations make one row.
    TQuery ajout(DataModule1->DBItm);
    ajout.SQL().Add(QStringLiteral(
        "INSERT INTO INFO_ELEVE (ELEVE_ID) VALUES (:id) ON CONFLICT (ELEVE_ID) DO NOTHING"));
    ajout.ParamByName(QStringLiteral("id")).SetAsInteger(eleve.ELEVE_ID);
    ajout.ExecSQL();
    // The insert above has to come first: an UPDATE that matches no row changes nothing and
    // reports no error, and the date would be lost.
    TQuery maj(DataModule1->DBItm);
    maj.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET REPAS_SMS = :jour WHERE ELEVE_ID = :id"));
    maj.ParamByName(QStringLiteral("jour")).SetAsDateTime(jour);
    maj.ParamByName(QStringLiteral("id")).SetAsInteger(eleve.ELEVE_ID);
    maj.ExecSQL();
}

// No insert is needed here, as the date is a column of the staff member's own PERSONNEL row.
void SetDateSmsRepasPersonnel(TPersonnel &membre, TDateTime jour)
{
    TQuery maj(DataModule1->DBItm);
    maj.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET REPAS_SMS = :jour WHERE PERSONNEL_ID = :id"));
    maj.ParamByName(QStringLiteral("jour")).SetAsDateTime(jour);
    maj.ParamByName(QStringLiteral("id")).SetAsInteger(membre.Id);
    maj.ExecSQL();
    membre.RepasSms = jour;
}

// The choice changes only the placeholder shown in the proposed text: RappelsRepasRemplit fills
// both with the same communication.
QString ModeleSmsRappelEleve(bool communicationBanque)
{
    return QStringLiteral("Le solde repas de [PrenomEleve] est inférieur à [Montant] eur.\r\n"
                          "Veuillez alimenter le cpt. [CompteBancaire] en indiquant la communication ") +
           (communicationBanque ? QStringLiteral("[Communication_Bank]") : QStringLiteral("[Communication]"));
}

QString ModeleSmsRappelPersonnel()
{
    return QStringLiteral("Le solde de votre compte repas est inférieur à [Montant] eur.\r\n"
                          "Veuillez alimenter le cpt. [CompteBancaire] en indiquant la communication "
                          "[Communication_Bank]");
}

// The balance is looked up by ELEVE_ID here and by PERSONNEL_ID for staff. The two kinds of number
// can coincide, so one Soldes table must not mix pupils and staff.
QString TexteSmsRappelEleve(const TRappelSms &rappel, TEleve &eleve)
{
    return RappelsRepasRemplit(rappel.Modele, rappel, GetCommunicationStructuree(99, eleve.ELEVE_ID),
                               &eleve.PRENOM, eleve.ELEVE_ID);
}

QString TexteSmsRappelPersonnel(const TRappelSms &rappel, const TPersonnel &membre)
{
    return RappelsRepasRemplit(rappel.Modele, rappel, GetCommunicationStructuree(90, membre.Id), nullptr,
                               membre.Id);
}

// Gives one or two entries per pupil, side by side and with the same text. The first number is
// taken without a test, because EnvoieRappelsSmsEleves has already refused the batch if one is
// blank.
QList<TSmsDestinataire> DestinatairesRappelEleves(const QList<TEleve *> &eleves, const TRappelSms &rappel)
{
    QList<TSmsDestinataire> liste;
    for (TEleve *eleve : eleves) {
        const QString texte = TexteSmsRappelEleve(rappel, *eleve);
        const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
        liste << TSmsDestinataire{eleve, classe, eleve->GetAdresse().TEL_SMS, false, texte};
        const QString second = eleve->GetTelSmsResponsable2();
        if (!second.trimmed().isEmpty())
            liste << TSmsDestinataire{eleve, classe, second, true, texte};
    }
    return liste;
}

QList<TSmsDestinataire> DestinatairesRappelPersonnels(const QList<TPersonnel *> &personnels,
                                                      const TRappelSms &rappel)
{
    QList<TSmsDestinataire> liste;
    for (TPersonnel *membre : personnels) {
        TSmsDestinataire d;
        // Eleve is not set, which is what leads the step after sending to the staff branch.
        d.NumeroStocke = membre->Telephone1;
        d.Message = TexteSmsRappelPersonnel(rappel, *membre);
        d.Personnel = membre;
        liste << d;
    }
    return liste;
}

TResultatRappelSms EnvoieRappelsSmsEleves(const QList<TEleve *> &eleves, const TRappelSms &rappel)
{
    if (TResultatRappelSms refus; RappelsRepasRefuseDroit(refus))
        return refus;
    // The whole list is checked before the first SMS leaves, so a missing number cannot stop a
    // batch halfway.
    for (TEleve *eleve : eleves)
        if (eleve->GetAdresse().TEL_SMS.trimmed().isEmpty()) {
            TResultatRappelSms r;
            r.Refuse = true;
            r.Message = QStringLiteral(
                "Un ou plusieurs élèves coché(s) ne possèdent pas de numéro de téléphone");
            return r;
        }
    TResultatRappelSms r = RappelsRepasEnvoie(DestinatairesRappelEleves(eleves, rappel), rappel);
    // After a refusal or an interruption, Message already holds the reason and must not be
    // replaced by the closing text.
    if (!r.Refuse && !r.Interrompu)
        r.Message = eleves.size() == 1
                        ? QStringLiteral("L'envoi du message pour l'élève est terminé.")
                        : QStringLiteral("L'envoi des messages pour les élèves est terminé.");
    // Reached after a refused route or an interrupted sending too, but not after the two early
    // returns above.
    for (TEleve *eleve : eleves)
        eleve->ReleaseDocuments();
    return r;
}

TResultatRappelSms EnvoieRappelsSmsPersonnels(const QList<TPersonnel *> &personnels, const TRappelSms &rappel)
{
    if (TResultatRappelSms refus; RappelsRepasRefuseDroit(refus))
        return refus;
    for (TPersonnel *membre : personnels)
        if (membre->Telephone1.trimmed().isEmpty()) {
            TResultatRappelSms r;
            r.Refuse = true;
            r.Message = QStringLiteral(
                "Un ou plusieurs membre du personnel coché(s) ne possèdent pas de numéro de téléphone");
            return r;
        }
    TResultatRappelSms r = RappelsRepasEnvoie(DestinatairesRappelPersonnels(personnels, rappel), rappel);
    if (!r.Refuse && !r.Interrompu)
        r.Message = personnels.size() == 1
                        ? QStringLiteral("L'envoi du message pour le personnel est terminé.")
                        : QStringLiteral("L'envoi des messages pour le personnel est terminé.");
    return r;
}
