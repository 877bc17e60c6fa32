/*
 * Turns a pupil's study row, report card and certificates into a message for the family, sends it,
 * and keeps the date each channel carried it. DonneesResultat gathers the facts, while
 * MessageSmsResultat and LignesMailResultat only word them. The SMS and mail runs write no
 * publication date: they return the pupils not reached, and RecordDates takes such a list and
 * dates the others. ArbrePublication reads the dates back to split the pupils into published and
 * unpublished. Each session has its own columns, so dating one leaves the other as it was.
 */
#include "platformsync/PublicationResultats.h"

#include "core/CommLibrary.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/MarkupRoutines.h"
#include "documents/SmsRoutes.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/ConnexionEleves.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "reportcard/CertificatsDeliberation.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <QSet>

namespace {

// The mail's texts differ from the SMS's in a few codes only.
QString PubMailDifferent(int sexe, int decision)
{
    const bool f = sexe == 2;
    switch (decision) {
    case 10:
        return f ? QStringLiteral("est orientée en 3e année dans les formes et sections")
                 : QStringLiteral("est orienté en 3e année dans les formes et sections");
    case 23:
    case 30:
        return QStringLiteral("Epreuve de remise à niveau.");
    case 24:
        return f ? QStringLiteral("est réorientée.") : QStringLiteral("est réorienté.");
    case 27:
        return f ? QStringLiteral("est orientée vers le DFPC.") : QStringLiteral("est orienté vers le DFPC.");
    case 29:
        return QStringLiteral("est en demande de dérogation pour recommencer une 5e année");
    // An empty text means "no wording of its own": TexteDecisionMail then keeps the SMS sentence.
    default:
        return {};
    }
}

// The pieces of a text cut at each ",", blanks trimmed, empty ones dropped.
QStringList PubMorceaux(const QString &texte)
{
    QStringList out;
    for (const QString &m : texte.split(QLatin1Char(',')))
        if (!m.trimmed().isEmpty())
            out << m.trimmed();
    return out;
}

// Runs the work inside a transaction. When one is already open the work simply joins it, and both
// commit and rollback are left to whoever started it; an exception reaches the caller in either
// case.
void PubTransaction(const std::function<void()> &travail)
{
    TDatabase *db = DataModule1->DBItm;
    if (!db->Connected())
        db->Open();
    const bool propre = !db->InTransaction();
    if (propre)
        db->StartTransaction();
    try {
        travail();
        if (propre)
            db->Commit();
    } catch (...) {
        // The test on InTransaction covers a commit that failed after closing the transaction,
        // when there is nothing left to roll back.
        if (propre && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (const Exception &) {
                // The first failure is the one to tell.
            }
        }
        throw;
    }
}

// Column of INFO_ELEVE_ANNEE for a session and channel. The array follows the values of
// TCanalResultat, so a new or reordered channel must be changed in both places. Session 2 adds a
// "2": Mail gives DATE_PUBLICATION_MAIL2.
QString PubColonne(int session, TCanalResultat canal)
{
    static const char *const noms[3] = {"DATE_PUBLICATION_LMV", "DATE_PUBLICATION_SMS", "DATE_PUBLICATION_MAIL"};
    QString nom = QLatin1String(noms[int(canal)]);
    if (session == 2)
        nom += QLatin1Char('2');
    return nom;
}

// The pupil's date of the channel and session, the year's row made when missing.
void PubEcritDateEleve(int eleveId, int annee, int session, TCanalResultat canal, TDateTime quand)
{
    const QString colonne = PubColonne(session, canal);
    // Both statements use the same three parameter names, so one binder serves the update and the
    // insert. A zero date is stored as NULL, which DatesElevesSession reads back as zero.
    auto lie = [&](TQuery &q) {
        if (quand.IsZero())
            q.ParamByName(QStringLiteral("dDate")).Clear();
        else
            q.ParamByName(QStringLiteral("dDate")).SetAsDateTime(quand);
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(annee);
    };
    TQueryInternal u;
    u.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE_ANNEE SET %1 = :dDate WHERE ELEVE_ID = :nEleveId AND "
                               "ANNEE_SCOLAIRE = :nAnnee")
                    .arg(colonne));
    lie(u);
    u.ExecSQL();
    // No row touched means the pupil has none for this year, and one is inserted. When clearing, a
    // missing row already says "no date", so none is created.
    if (u.RowsAffected() > 0 || quand.IsZero())
        return;
    TQueryInternal i;
    i.SQL().Add(QStringLiteral("INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, %1) VALUES (:nEleveId, "
                               ":nAnnee, :dDate)")
                    .arg(colonne));
    lie(i);
    i.ExecSQL();
}

// A class with the dates it had before RecordDates changed it, kept so that a failure can put them
// back.
struct TPubDatesClasse
{
    TClasse *Classe;
    TDatesPublication Avant;
};

// Changes the date on the class object only; RecordDates stores it afterwards through
// SaveSousClasses.
void PubPoseDateClasse(TClasse &c, int session, TCanalResultat canal, TDateTime quand)
{
    if (session == 2) {
        switch (canal) {
        case TCanalResultat::Plateforme: c.SetDatePublication2Sess(quand); break;
        case TCanalResultat::Sms: c.SetDatePublicationSms2Sess(quand); break;
        case TCanalResultat::Mail: c.SetDatePublicationMail2Sess(quand); break;
        }
    } else {
        switch (canal) {
        case TCanalResultat::Plateforme: c.SetDatePublication(quand); break;
        case TCanalResultat::Sms: c.SetDatePublicationSms(quand); break;
        case TCanalResultat::Mail: c.SetDatePublicationMail(quand); break;
        }
    }
}

// The labels of the subjects the card marks postponed, each once, in the
// card's order; none without a card.
QStringList PubMatieresAjournees(TEleve &eleve)
{
    QStringList labels;
    TBulletinEleve *bulletin = nullptr;
    // A missing card or card model is an ordinary case here and gives an empty list. Other
    // exceptions go through to the caller.
    try {
        bulletin = eleve.GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        return labels;
    } catch (const ENoBulletinEleve &) {
        return labels;
    }
    TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
    // Subjects are told apart by id, not by label, across all periods: one postponed in periods 1
    // and 2 is named once, at its first place.
    QSet<int> vues;
    for (int p = 0; periodes && p < periodes->Count(); ++p) {
        TBulletinEleveMatieres *lignes = periodes->GetItem(p)->GetMatieres();
        for (int i = 0; lignes && i < lignes->Count(); ++i) {
            const TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            if (ligne->AJOURNE && !vues.contains(ligne->MATIEREID)) {
                vues.insert(ligne->MATIEREID);
                labels << ligne->GetLibelleMatiere();
            }
        }
    }
    return labels;
}

// The right that RecordDates and DeleteDate demand before writing, and PublieResultatsPlateforme
// before sending.
TDroitEcriture PubDroit(TCanalResultat canal)
{
    return {.Module = canal == TCanalResultat::Plateforme ? ModuleDroit::Lumeval : ModuleDroit::Direction};
}

} // namespace

int CodeSexeResultat(const QString &sexeType)
{
    // Blanks and case don't matter: " f " gives 2.
    const QString s = sexeType.trimmed().toUpper();
    if (s == QLatin1String("M") || s == QLatin1String("G"))
        return 1;
    if (s == QLatin1String("F"))
        return 2;
    return 0;
}

QString TexteDecisionSms(int sexe, int decision)
{
    // This guard also keeps the index into PhrasesDecision2 within the range meant for each sex,
    // so it must stay ahead of the lookup below.
    if ((sexe != 1 && sexe != 2) || decision < 1 || decision > 30)
        return {};
    // The council's sentences of the documents, but for the girls' code 17,
    // which the families' messages have always worded so.
    if (sexe == 2 && decision == 17)
        return QStringLiteral("est obtient le CEB après analyse de son dossier.");
    // The table holds the boys' and the girls' sentences in separate blocks; the offset picks the
    // block and the decision code the place in it.
    return PhrasesDecision2.at(decision + (sexe == 2 ? DecisionOffsetFille : DecisionOffsetGarcon));
}

QString TexteDecisionMail(int sexe, int decision)
{
    const QString texte = TexteDecisionSms(sexe, decision);
    // Codes refused by the SMS text stop here. Without this, PubMailDifferent would still answer
    // for sex 0, since it words everything but 2 in the masculine.
    if (texte.isEmpty())
        return texte;
    const QString autre = PubMailDifferent(sexe, decision);
    return autre.isEmpty() ? texte : autre;
}

// Takes a snapshot of all that the messages need, so that wording them requires no further access
// to the pupil. Resultat and Decision come from the current study row, while certificates are
// filtered by the year given.
TDonneesResultat DonneesResultat(TEleve &eleve, int anneeScolaire)
{
    TDonneesResultat d;
    d.Nom = eleve.GetNomPrenom();
    d.Sexe = CodeSexeResultat(eleve.GetInfo().SEXE_TYPE);
    d.Sorti = eleve.FlgSortie;
    const tEtudeEleve etude = eleve.GetEtude();
    d.Resultat = etude.RESULTAT;
    d.Decision = etude.TYPE_RESULTAT;
    // These three decisions direct the pupil to forms and sections, so the detail comes from
    // FORME_SECTION_AUTORISE; the other codes use the restrictions. Entities are decoded because
    // the messages are sent as plain text.
    const bool formes = d.Decision == 10 || d.Decision == 15 || d.Decision == 16;
    d.Restriction = DecodeXmlEntities(formes ? TexteFormesSections(etude.FORME_SECTION_AUTORISE)
                                             : TexteRestrictions(etude, false));
    // A pupil without report card has no postponed subject to name.
    d.Ajournees = PubMatieresAjournees(eleve).join(QStringLiteral(", "));
    QStringList certificats;
    if (TDiplomes *diplomes = eleve.GetDiplomes())
        for (int i = 0; i < diplomes->Count(); ++i) {
            const TDiplome *c = diplomes->GetItem(i);
            // Only certificates of this year that were obtained, directly or after analysis,
            // count. A type without a name is left out, and two certificates of the same name are
            // told once.
            if (c->ANNEE_SCOLAIRE != anneeScolaire ||
                (c->TYPE_RESULTAT != ResultatObtenu && c->TYPE_RESULTAT != ResultatObtenuApresAnalyse))
                continue;
            const QString nom = NomTypeCertificatPanneau(c->TYPE_CERTIFICAT);
            if (!nom.isEmpty() && !certificats.contains(nom))
                certificats << nom;
        }
    d.Certificat = certificats.join(QStringLiteral(", "));
    return d;
}

// Builds the SMS from whatever parts exist. A certificate or a postponed subject is enough for a
// message even when Resultat is 0, unlike in the mail run, which turns such a pupil away.
QString MessageSmsResultat(const TDonneesResultat &d)
{
    QString texte;
    if (d.Resultat != 0)
        texte = TexteDecisionSms(d.Sexe, d.Decision) + QLatin1Char(' ') + d.Restriction;
    // Postponed subjects are left out for result 2; LignesMailResultat follows the same rule, and
    // the two should change together.
    if (d.Resultat != 2 && !d.Ajournees.isEmpty())
        texte += QLatin1Char(' ') + d.Ajournees;
    if (!d.Certificat.isEmpty())
        texte += QStringLiteral("Certificat obtenu : ") + d.Certificat;
    // Trimmed because the decision part adds a blank even when it has no text: with sex 0,
    // Resultat 1 and no restriction, texte is " " and nothing must be sent.
    if (texte.trimmed().isEmpty())
        return {};
    return kDebutMessageResultat + d.Nom + QLatin1Char(' ') + texte;
}

// Makes no check of Resultat and returns at least the opening line and the decision line, the
// latter possibly empty. EnvoieResultatsMail rejects pupils without a decision before calling it.
QStringList LignesMailResultat(const TDonneesResultat &d)
{
    QStringList lignes;
    lignes << kDebutMessageResultat + d.Nom + QLatin1Char(' ');
    lignes << TexteDecisionMail(d.Sexe, d.Decision);
    lignes << PubMorceaux(d.Restriction);
    if (d.Resultat != 2)
        lignes << PubMorceaux(d.Ajournees);
    if (!d.Certificat.isEmpty())
        lignes << QStringLiteral("Certificat obtenu : ") + d.Certificat;
    return lignes;
}

QStringList EnteteMailResultat()
{
    return {GlobalParams.NOM_ECOLE, GlobalParams.ADRS_ECOLE,
            GlobalParams.CP_ECOLE + QLatin1Char(' ') + GlobalParams.LOCA_ECOLE, QString()};
}

// A school year is named by its first calendar year and the results fall in the second: 2024 with
// session 1 ends in "Juin 2025".
QString SujetMailResultat(int session, int anneeScolaire)
{
    return QStringLiteral("Résultat de fin d'année") +
           (session == 2 ? QStringLiteral(" - Septembre ") : QStringLiteral(" - Juin ")) +
           QString::number(anneeScolaire + 1);
}

TDateTime TDatesPublication::Canal(TCanalResultat canal) const
{
    switch (canal) {
    case TCanalResultat::Plateforme: return Lumeval;
    case TCanalResultat::Sms: return Sms;
    case TCanalResultat::Mail: return Mail;
    }
    return {};
}

// Pupils without a row for the year are absent from the hash; looking them up with value() gives
// three zero dates, the same as a row full of NULLs.
QHash<int, TDatesPublication> DatesElevesSession(int anneeScolaire, int session)
{
    QHash<int, TDatesPublication> dates;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, %1, %2, %3 FROM INFO_ELEVE_ANNEE WHERE ANNEE_SCOLAIRE = :nAnnee")
                    .arg(PubColonne(session, TCanalResultat::Plateforme), PubColonne(session, TCanalResultat::Sms),
                         PubColonne(session, TCanalResultat::Mail)));
    q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(anneeScolaire);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto date = [&q](int i) { return q.Fields(i).IsNull() ? TDateTime() : q.Fields(i).AsDateTime(); };
        dates.insert(q.Fields(0).AsInteger(), {date(1), date(2), date(3)});
    }
    return dates;
}

TDatesPublication DatesClasseSession(const TClasse &c, int session)
{
    if (session == 2)
        return {c.GetDatePublication2Sess(), c.GetDatePublicationSms2Sess(), c.GetDatePublicationMail2Sess()};
    return {c.GetDatePublication(), c.GetDatePublicationSms(), c.GetDatePublicationMail()};
}

QString TexteDatePublication(TDateTime date)
{
    return FormatDateLongHourMin(date);
}

TArbrePublication ArbrePublication(TEcole &ecole, int session, bool publies)
{
    TArbrePublication arbre;
    const QHash<int, TDatesPublication> dates = DatesElevesSession(ecole.AnneeScolaire, session);
    QSet<QString> sites;
    // The sites are counted before the tree is built, since ParSite decides how each class is
    // filed further down.
    for (int c = 0; c < ecole.NbClasses(); ++c)
        sites.insert(ecole.GetClasse(c)->CodeImplantation);
    arbre.ParSite = sites.size() > 1;
    QHash<QString, int> indexSite;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        TClassePublication noeud{classe, DatesClasseSession(*classe, session), {}};
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie || e->FlgDateLibre)
                continue;
            const TDatesPublication d = dates.value(e->ELEVE_ID);
            // A date on the class counts for all its pupils, and one channel is enough. With the
            // class dated for SMS and the pupil undated, the pupil is in the published tree and
            // missing from the other.
            if ((!d.Aucune() || !noeud.Dates.Aucune()) != publies)
                continue;
            if (session == 2 && !e->IsResultatEnAttente())
                continue;
            noeud.Eleves << TElevePublication{e, d};
        }
        if (noeud.Eleves.isEmpty())
            continue;
        // With a single site all classes share the empty key and so land in one unnamed node.
        // Otherwise a node is opened at the first class kept for a site, which leaves the sites in
        // the order of the school's classes.
        const QString code = arbre.ParSite ? classe->CodeImplantation : QString();
        if (!indexSite.contains(code)) {
            indexSite.insert(code, int(arbre.Sites.size()));
            arbre.Sites << TSitePublication{arbre.ParSite ? classe->GetLibelleImplantation() : QString(), {}};
        }
        arbre.Sites[indexSite.value(code)].Classes << noeud;
    }
    return arbre;
}

// Sends pupil by pupil rather than in one batch, so that each outcome can be tied to its pupil. No
// publication date is written here; NonEnvoyes tells RecordDates whom to leave out.
TResultatPublication EnvoieResultatsSms(TEcole &ecole, const QList<TEleve *> &eleves, int session,
                                        const TProgressionResultats &progression)
{
    TResultatPublication r;
    if (SmsRoute(TFenetreSms::ResultatsDeliberation, GlobalParams.SMS_SENDER,
                 GlobalParams.NouveauModuleSmsActif) == TRouteSms::Aucune) {
        r.NonEnvoyes = eleves;
        r.Message = QStringLiteral("Le module SMS n'est pas activé : aucun SMS n'a été envoyé.");
        return r;
    }
    TParametresEnvoiSms p;
    p.Fenetre = TFenetreSms::ResultatsDeliberation;
    p.Compte = CompteSmsEcole();
    p.Date = Clock::Today();
    for (int n = 0; n < eleves.size(); ++n) {
        TEleve *e = eleves[n];
        const QString classe = e->Classe ? e->Classe->GetLibelle() : QString();
        if (progression && !progression(n + 1, int(eleves.size()), classe, e->GetNomPrenom())) {
            // The progress call comes before the pupil is handled, so a cancel counts this pupil
            // and all those after as not sent: cancelling at the third of five returns the last
            // three.
            r.NonEnvoyes << eleves.mid(n);
            break;
        }
        if (e->FlgSortie) {
            r.NonEnvoyes << e;
            continue;
        }
        const TDonneesResultat d = DonneesResultat(*e, ecole.AnneeScolaire);
        // In the second session a result still at 1 is treated as not yet decided, so no message
        // goes out and the caller is told through SansDeliberation.
        if (session == 2 && d.Resultat == 1) {
            r.NonEnvoyes << e;
            r.SansDeliberation = true;
            continue;
        }
        const QString message = MessageSmsResultat(d);
        if (message.isEmpty()) {
            r.NonEnvoyes << e;
            continue;
        }
        QList<TSmsDestinataire> liste;
        liste << TSmsDestinataire{e, classe, e->GetAdresse().TEL_SMS, false, message};
        const QString tel2 = e->GetTelSmsResponsable2();
        // Both parents get the same text. The second entry carries the Responsable2 flag, which
        // the callback below relies on to tell them apart.
        if (!tel2.isEmpty())
            liste << TSmsDestinataire{e, classe, tel2, true, message};
        bool premierEnvoye = false;
        // Only the SMS to the first number makes the pupil count as reached; one that got through
        // to the second parent alone leaves him in NonEnvoyes. The callback holds a reference to
        // this round's local variable, so it has to be set anew for each pupil.
        p.ApresEnvoi = [&premierEnvoye](const TSmsDestinataire &dest) {
            if (!dest.Responsable2)
                premierEnvoye = true;
        };
        const TResultatEnvoiSms envoi = EnvoieSms(p, liste);
        r.Envoyes += envoi.Envoyes;
        if (envoi.AErreurs())
            r.Erreurs << envoi.Erreurs.mid(2);
        e->ReleaseDocuments();
        if (!premierEnvoye)
            r.NonEnvoyes << e;
        if (envoi.Interrompu) {
            // The gateway stopped the run: nobody after this pupil got anything.
            r.Message = envoi.Message;
            // Starts at n + 1, unlike the cancel above, because this pupil has already been judged
            // by premierEnvoye; mid(n) could list him twice.
            r.NonEnvoyes << eleves.mid(n + 1);
            break;
        }
    }
    return r;
}

// Returns a sender that reads the settings at each call, so a change made between two mails
// applies to the next one. Being a plain function, it can be replaced by another in
// EnvoieResultatsMail.
TEnvoiMailResultat EnvoiMailEcole()
{
    return [](const QString &destinataire, const QString &sujet, const QString &corps) -> QString {
        TSmtpParam smtp;
        smtp.Server = GlobalParams.SMTP_SRV;
        smtp.Port = GlobalParams.SMTP_PORT;
        smtp.UserName = GlobalParams.SMTP_USER;
        smtp.Password = GlobalParams.SMTP_PASS;
        // The TLS setting takes precedence and gives 2. Without it, 1 needs both a user name and a
        // password; if either is empty the value is 0.
        smtp.Security = GlobalParams.SMTP_TLS ? 2 : (!smtp.UserName.isEmpty() && !smtp.Password.isEmpty() ? 1 : 0);
        // Loaded at the first mail and kept in GlobalVar, so later mails use the same library.
        if (!GlobalVar.CommLibrary)
            GlobalVar.CommLibrary = LoadCommLibrary();
        return SendMailViaComm(GlobalVar.CommLibrary, smtp, sujet, GlobalParams.EMAIL_SNDR, GlobalParams.EMAIL_RSPN,
                               destinataire, QString(), corps, QString(), QString());
    };
}

TResultatPublication EnvoieResultatsMail(TEcole &ecole, const QList<TEleve *> &eleves, int session,
                                         const TEnvoiMailResultat &envoi, const TProgressionResultats &progression)
{
    TResultatPublication r;
    const QString sujet = SujetMailResultat(session, ecole.AnneeScolaire);
    for (int n = 0; n < eleves.size(); ++n) {
        TEleve *e = eleves[n];
        const QString classe = e->Classe ? e->Classe->GetLibelle() : QString();
        if (progression && !progression(n + 1, int(eleves.size()), classe, e->GetNomPrenom())) {
            r.NonEnvoyes << eleves.mid(n);
            break;
        }
        if (e->FlgSortie) {
            r.NonEnvoyes << e;
            continue;
        }
        const TDonneesResultat d = DonneesResultat(*e, ecole.AnneeScolaire);
        // Stricter than the SMS run: a pupil without a decision gets no mail in either session,
        // even if a certificate could be named.
        if (d.Resultat == 0 || (session == 2 && d.Resultat == 1)) {
            r.NonEnvoyes << e;
            r.SansDeliberation = true;
            continue;
        }
        const QString corps = (EnteteMailResultat() + LignesMailResultat(d)).join(QStringLiteral("\r\n"));
        const tAdresseEleve adresse = e->GetAdresse();
        // The pupil's own address is always at position 0, even when empty, because the failure
        // handling below depends on that place.
        QStringList destinataires{e->GetMail()};
        if (adresse.FLG_RESPONSABLE2_MAIL == 1)
            destinataires << adresse.RESPONSABLE2_MAIL.trimmed();
        for (int k = 0; k < destinataires.size(); ++k) {
            const QString &a = destinataires[k];
            // An empty address becomes an error text without calling the sender, and from there
            // follows the same path as a refusal by the server.
            const QString reponse = a.isEmpty() ? QStringLiteral("Aucune adresse e-mail.") : envoi(a, sujet, corps);
            if (reponse.isEmpty()) {
                ++r.Envoyes;
                e->AjouteDocument(sujet, tcCourriel, 0, Clock::Now());
                continue;
            }
            // Only a failure at the pupil's own address makes him count as not sent. A failure at
            // the second parent's is reported in Erreurs, yet the pupil can still be dated.
            if (k == 0)
                r.NonEnvoyes << e;
            r.Erreurs << QStringLiteral("Le mail pour l'élève ") + d.Nom +
                             QStringLiteral(" n'a pas pû être envoyé.\r\nLe message d'erreur est : \r\n") + reponse;
        }
    }
    return r;
}

bool PublieResultatsPlateforme(TFrmSynchronisationAutomatique &moteur, TEcole &ecole,
                               const QList<TEleve *> &eleves, QString &avertissement)
{
    avertissement.clear();
    // The right is checked before the platform is contacted.
    ExigeDroit(PubDroit(TCanalResultat::Plateforme));
    const int annee = moteur.GetAnneeScolairePlateforme();
    // Results of one school year must not go to a platform set to another, so nothing is sent when
    // they differ. A false with an empty avertissement therefore comes from the upload itself.
    if (annee != ecole.AnneeScolaire) {
        avertissement = AvertissementAnneePlateforme(annee);
        return false;
    }
    return EnvoieResultats(moteur, ecole, eleves);
}

void RecordDates(TEcole &ecole, const QList<TSelectionResultat> &selection, int session, TCanalResultat canal,
                 const QList<TEleve *> &nonEnvoyes, TDateTime quand)
{
    ExigeDroit(PubDroit(canal));
    const QSet<TEleve *> refuses(nonEnvoyes.cbegin(), nonEnvoyes.cend());
    // A class gets its date only when every ticked pupil of it got the message.
    QList<TClasse *> classes;
    // Refusals are gathered over the whole selection before any class is dated, so the order of
    // the pupils doesn't matter: a refusal on the last one still holds back a class added by the
    // first.
    QSet<TClasse *> classesRefusees;
    for (const TSelectionResultat &s : selection) {
        if (s.ClasseCochee && s.Eleve->Classe && !classes.contains(s.Eleve->Classe))
            classes << s.Eleve->Classe;
        if (refuses.contains(s.Eleve))
            classesRefusees.insert(s.Eleve->Classe);
    }
    // In the first session one refusal anywhere holds back every class date. With three classes
    // ticked and one pupil refused, the other pupils are dated but no class is; in the second
    // session only that pupil's class would go without.
    if (session != 2 && !refuses.isEmpty())
        classes.clear();
    QList<TPubDatesClasse> avant;
    try {
        // Pupils' rows and class dates stand or fall together, so a failed save of the classes
        // also undoes the pupils' dates.
        PubTransaction([&] {
            for (const TSelectionResultat &s : selection)
                if (!refuses.contains(s.Eleve))
                    PubEcritDateEleve(s.Eleve->ELEVE_ID, ecole.AnneeScolaire, session, canal, quand);
            bool classe = false;
            for (TClasse *c : std::as_const(classes)) {
                if (classesRefusees.contains(c))
                    continue;
                // The old dates are noted before the setter runs, so the handler below can restore
                // the class even if the setter or the save fails.
                avant << TPubDatesClasse{c, DatesClasseSession(*c, session)};
                PubPoseDateClasse(*c, session, canal, quand);
                classe = true;
            }
            // One save after the loop covers all the classes changed; with none changed it is
            // skipped.
            if (classe)
                ecole.SaveSousClasses();
        });
    } catch (...) {
        // The rows were rolled back: the classes show what is stored.
        for (const TPubDatesClasse &a : std::as_const(avant))
            PubPoseDateClasse(*a.Classe, session, canal, a.Avant.Canal(canal));
        throw;
    }
}

TDatesPublication DeleteDate(TEleve &eleve, int anneeScolaire, int session, TCanalResultat canal)
{
    ExigeDroit(PubDroit(canal));
    // Clears by writing a zero date, which never creates a row. The class's own date is not
    // touched, and as long as it stands ArbrePublication still lists the pupil as published.
    PubTransaction([&] { PubEcritDateEleve(eleve.ELEVE_ID, anneeScolaire, session, canal, TDateTime()); });
    // Read again from the table, so the caller shows what is stored for the other channels too.
    return DatesElevesSession(anneeScolaire, session).value(eleve.ELEVE_ID);
}
