/*
 * Writes and sends what the platform holds about pupils: their records, parent accounts and the
 * links between both, photos, year-end results and learning adjustments. For the tables, an Ecrit
 * function turns model objects and query rows into records, and an Envoie function wraps it in a
 * step for the engine's EnvoieTable. Photos take another path: one small file a pupil, with the
 * opening, upload and closing requests issued here one by one. Writers report data they cannot
 * send by throwing Exception, and the photo loop catches it for each pupil. Parent accounts are
 * sent ahead of the links that refer to them.
 */
#include "platformsync/EnvoisEleves.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ParamValues.h"
#include "core/PaymentReference.h"
#include "core/Secrets.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "discipline/Class_InfosApprentissage.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>

namespace {

// Common base of the table steps. The version test is always on, while the year test and
// compression are chosen by the caller. ModuleDate is not set here: a step that needs it sets it
// afterwards.
TEtapeEnvoi ElvEtape(int module, const char *option, const char *fichier, const char *table, int code,
                     bool annee, bool compresse, const QString &texteEnvoi)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = QString::fromLatin1(fichier);
    e.Table = QString::fromLatin1(table);
    e.CodeErreur = code;
    e.TestAnnee = annee;
    e.TestVersion = true;
    e.Compresse = compresse;
    e.TexteEnvoi = texteEnvoi;
    return e;
}

void ElvJournal(TFrmSynchronisationAutomatique &moteur, int module, const QString &message)
{
    moteur.Log().Ajoute(module, StatutSynchro::Quio, CurrentUser.NomUtilisateur, GetVersionApplication(),
                        GetComputerNameStr(), message);
}

// What the pupils' file reads of INFO_ELEVE, for every pupil at once.
struct ElvInfo
{
    QString Login;
    QString MotDePasse; // as stored: deciphered only when written
    // Only the stored text "1" counts as true; an empty or different value gives false.
    bool StatutLmv = false;
};

// One query serves the whole school, in place of one for each pupil. A pupil without a row is
// simply absent from the result, and the lookup in EcritEleves then gives empty texts and a false
// status.
QHash<int, ElvInfo> ElvLitInfos()
{
    QHash<int, ElvInfo> infos;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CODE_LOGIN, MAIL_PASSWORD, FLG_STATUT_LMV FROM INFO_ELEVE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        ElvInfo &i = infos[q.Fields(0).AsInteger()];
        i.Login = q.Fields(1).AsString().trimmed();
        i.MotDePasse = q.Fields(2).AsString();
        i.StatutLmv = q.Fields(3).AsString().trimmed() == QLatin1String("1");
    }
    return infos;
}

// The titular the kept study row of the year names (0: the class's), as
// TEleve::GetEtude chooses that row, for every pupil in one statement.
QHash<int, int> ElvTitulairesPropres(int annee)
{
    QHash<int, int> titulaires;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // The order decides which row wins for a pupil: a study still open comes first, then the
    // latest exit date, then the highest ETUDE_ID.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, TITULAIRE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY ELEVE_ID, CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                               "DATE_SORTIE DESC, ETUDE_ID DESC"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        // Only the first row of each pupil is kept; insert alone would replace it with a later,
        // less relevant one. If the open study names 0 and a closed one names 12, the result is 0
        // and the class's titular applies.
        if (!titulaires.contains(id))
            titulaires.insert(id, q.Fields(1).AsInteger());
    }
    return titulaires;
}

QString ElvTexte(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// ---------------------------------------------------------------- pupils

QString EcritEleves(TFichierPlateforme &f, TEcole &ecole, QStringList *sansCommunication,
                    const std::function<void(int, int, const QString &)> &progression)
{
    // Both tables are read once before the loops, so that writing a pupil does not need these two
    // queries again.
    const QHash<int, ElvInfo> infos = ElvLitInfos();
    const QHash<int, int> titulairesPropres = ElvTitulairesPropres(ecole.AnneeScolaire);
    TProfesseurs *profs = ecole.GetProfesseurs();
    // Taken once, so that the age test uses the same day for every pupil in the file, even if the
    // writing passes midnight.
    const TDateTime aujourdhui = TDateTime::FromDate(QDate::currentDate());
    // First part of the payment reference: school year 2024 gives 20024.
    const int fraisCommunication = ecole.AnneeScolaire + 18000;
    int total = 0;
    // Counted in advance because the progress display needs its maximum from the first pupil on.
    // Pupils who have left are included, since they are written too.
    for (int c = 0; c < ecole.NbClasses(); ++c)
        total += ecole.GetClasse(c)->NbEleves();
    int position = 0;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        const QString libelle = classe->GetLibelle();
        // Decides between two pairs of type_eleve codes further down.
        const bool fondamentale = classe->TypeEnseignement == 10 || classe->TypeEnseignement == 11;
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (progression)
                progression(position++, total, e->GetNomPrenom());
            const ElvInfo info = infos.value(e->ELEVE_ID);
            TProfesseur *titulaire = classe->GetTitulaire();
            TProfesseur *cotitulaire = classe->GetCotitulaire();
            const int propre = titulairesPropres.value(e->ELEVE_ID);
            if (propre > 0) {
                TProfesseur *p = profs->FindById(propre);
                // A pupil's own titular replaces the class's only when it is a known and different
                // teacher, and the class's co-titular is then dropped. With 12 and 15 for the
                // class, an own titular 20 gives 20 and none; an own titular 12, or an id that is
                // not found, leaves 12 and 15.
                if (p && p != titulaire) {
                    titulaire = p;
                    cotitulaire = nullptr;
                }
            }
            QString login;
            if (!e->FlgSortie) {
                // A present pupil with a password and no login gets one made
                // and stored; without a password there is no access to log in.
                login = info.Login.isEmpty() && !info.MotDePasse.trimmed().isEmpty() ? e->GetCodeLogin() : info.Login;
            }
            QString communication;
            // The reference has room for five digits of pupil id, so 99999 is the last one
            // accepted. Beyond that the pupil is still written, with an empty reference, and the
            // name is handed back for the log.
            if (e->ELEVE_ID >= 100000) {
                if (sansCommunication)
                    sansCommunication->append(e->GetNomPrenom());
            } else {
                communication = GetCommunicationStructuree(fraisCommunication, e->ELEVE_ID);
            }
            const QString sexe = e->GetInfo().SEXE_TYPE.toUpper();
            const bool interne = e->FlgInterne;

            f.DebutEnregistrement();
            f.Entier("ideleve", e->ELEVE_ID);
            f.Texte("nom", e->GetNomMajuscule());
            f.Texte("prenom", e->PRENOM);
            // M and G both give 1; any other value, an empty one included, gives 2.
            f.Texte("sexe", sexe == QLatin1String("M") || sexe == QLatin1String("G") ? QStringLiteral("1")
                                                                                     : QStringLiteral("2"));
            f.Texte("classe", libelle);
            f.Texte("idlogin", QString());
            f.Texte("picture", QString());
            f.Texte("bulletin", QString());
            f.Texte("idtitulaire", titulaire ? QString::number(titulaire->Id) : QString());
            f.Texte("idcotitulaire", cotitulaire ? QString::number(cotitulaire->Id) : QString());
            f.Texte("code_classe", e->CLASSE_CODE);
            f.Texte("code_grille", e->GRILLE_CODE);
            f.Entier("niveau", classe->Niveau);
            // Without a birth date the pupil is sent as a minor.
            f.Texte("is_majeur", ElvTexte(!e->NAISSANCE_DATE.IsZero() && IsAdult(e->NAISSANCE_DATE, aujourdhui)));
            f.Texte("date_naissance", QStringLiteral("0"));
            // For a pupil who has left, the element is omitted altogether, not sent empty.
            if (!e->FlgSortie)
                f.Texte("login", login);
            f.Texte("password", Secrets::Decrypt(info.MotDePasse).trimmed());
            f.Texte("matricule", e->GetMatricule());
            // FlgInterne selects the second code of each pair: 1 or 2 in general, 3 or 4 for
            // teaching types 10 and 11.
            if (fondamentale)
                f.Texte("type_eleve", interne ? QStringLiteral("4") : QStringLiteral("3"));
            else
                f.Texte("type_eleve", interne ? QStringLiteral("2") : QStringLiteral("1"));
            f.Texte("flg_facture", ElvTexte(e->HasOrganisme()));
            f.Entier("type_etude", e->GetCategorieTarif());
            // Having left takes precedence: 9 is sent whatever status is stored in INFO_ELEVE.
            f.Texte("statut", e->FlgSortie ? QStringLiteral("9") : ElvTexte(info.StatutLmv));
            f.Texte("communication_frais", communication);
            // The platform's reader expects this element's tags with a blank.
            f.Texte("implantation ", classe->CodeImplantation);
            f.FinEnregistrement();
        }
    }
    return QStringLiteral("%1 élèves synchronisés").arg(total);
}

bool EnvoieEleves(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    std::function<void(int, int, const QString &)> prog;
    // The function stays empty when nobody is watching, and EcritEleves then makes no progress
    // calls.
    if (moteur.Interactif() && moteur.OnProgression)
        prog = [&moteur](int p, int m, const QString &nom) {
            moteur.OnProgression(p, m, nom, QStringLiteral("Création de la liste des élèves"));
        };
    QStringList sansCommunication;
    const bool ok = moteur.EnvoieTable(ElvEtape(4, "eleves", "eleves.xml", "eleves", 726, true, true,
                                                QStringLiteral("Envoi de la liste des élèves")),
                                       [&](TFichierPlateforme &f) {
                                           return EcritEleves(f, ecole, &sansCommunication, prog);
                                       });
    // Logged as a single entry with all the names, whether or not the send succeeded; these pupils
    // do not make the step fail.
    if (!sansCommunication.isEmpty())
        ElvJournal(moteur, 4,
                   QStringLiteral("Communication structurée impossible (identifiant de plus de cinq chiffres) : ") +
                       sansCommunication.join(QStringLiteral(", ")));
    return ok;
}

// ---------------------------------------------------------------- parents and links

QString EcritParents(TFichierPlateforme &f, const TParent *compte, bool suppression)
{
    // Shared by the single account and the full list, so both produce records of the same shape.
    const auto ecrit = [&f](const TParent &p, const QString &statut) {
        f.DebutEnregistrement();
        f.Entier("idparent", p.Id);
        f.Texte("nom", p.NOM);
        f.Texte("prenom", p.PRENOM);
        f.Texte("civilite", QStringLiteral("0"));
        f.Texte("login", p.CODE_LOGIN);
        f.Texte("password", p.MOT_PASSE);
        f.Texte("statut", statut);
        f.FinEnregistrement();
    };
    // suppression counts only together with an account; for the full list it is ignored and each
    // account sends its own status.
    if (compte) {
        ecrit(*compte, suppression ? QStringLiteral("2") : ElvTexte(compte->FLG_STATUT));
    } else {
        // Read afresh: the passwords come deciphered, and one this
        // workstation cannot read fails the whole file.
        TParents comptes;
        for (int i = 0; i < comptes.Count(); ++i)
            ecrit(*comptes.GetItem(i), ElvTexte(comptes.GetItem(i)->FLG_STATUT));
    }
    return QStringLiteral("Parents synchronisés");
}

// The two arguments give four cases. A link alone writes that link; neither writes every link; ids
// alone write those links as removed; ids with a link write the listed links with their own
// status. In the last case the link itself is written only if its id is in the list.
QString EcritParentsEleves(TFichierPlateforme &f, const QStringList &liens, const TParentEleve *lien)
{
    const auto ecrit = [&f](const TParentEleve &l, const QString &statut) {
        f.DebutEnregistrement();
        f.Entier("idparenteleve", l.Id);
        f.Entier("idparent", l.PARENT_ID);
        f.Entier("ideleve", l.ELEVE_ID);
        f.Texte("statut", statut);
        f.FinEnregistrement();
    };
    if (lien && liens.isEmpty()) {
        ecrit(*lien, ElvTexte(lien->FLG_STATUT));
        return QStringLiteral("Parents Eleves synchronisés");
    }
    // Reached only when the list is needed; the single link was handled above without it.
    TParentsEleves tous;
    if (liens.isEmpty()) {
        for (int i = 0; i < tous.Count(); ++i)
            ecrit(*tous.GetItem(i), ElvTexte(tous.GetItem(i)->FLG_STATUT));
        return QStringLiteral("Parents Eleves synchronisés");
    }
    for (const QString &texte : liens) {
        bool ok = false;
        const int id = texte.trimmed().toInt(&ok);
        const TParentEleve *l = ok ? tous.FindById(id) : nullptr;
        // An id that is not a number or not in the list stops the writing with an error, so no
        // requested link is dropped silently.
        if (!l)
            throw Exception(QStringLiteral("Le lien parent-élève « %1 » n'existe pas.").arg(texte));
        // Without a link the list is of removed links; with one, of
        // siblings' links, each with its own status.
        ecrit(*l, lien ? ElvTexte(l->FLG_STATUT) : QStringLiteral("9"));
    }
    return QStringLiteral("Parents Eleves synchronisés");
}

// A null account means all the accounts, as in EcritParents.
bool EnvoieParents(TFrmSynchronisationAutomatique &moteur, const TParent *compte, bool suppression)
{
    return moteur.EnvoieTable(ElvEtape(9, "Parents", "parents.xml", "parents", 730, true, false, QString()),
                              [&](TFichierPlateforme &f) { return EcritParents(f, compte, suppression); });
}

bool EnvoieParentsEleves(TFrmSynchronisationAutomatique &moteur, const QStringList &liens, const TParentEleve *lien)
{
    return moteur.EnvoieTable(
        ElvEtape(10, "attrib_parents", "attrib_parents.xml", "attrib_parents", 731, true, false, QString()),
        [&](TFichierPlateforme &f) { return EcritParentsEleves(f, liens, lien); });
}

bool EnvoieParentsEtLiens(TFrmSynchronisationAutomatique &moteur, const QStringList &liens, const TParent *compte,
                          const TParentEleve *lien)
{
    // The year and the version are checked before either file is prepared, so a refusal here sends
    // neither table.
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    if (!moteur.VerifieVersion())
        return false;
    // The accounts go first because each link refers to a parent by id. If they are not accepted,
    // the links are not sent.
    if (!EnvoieParents(moteur, compte, false))
        return false;
    return EnvoieParentsEleves(moteur, liens, lien);
}

// ---------------------------------------------------------------- photos

QList<TEleve *> ListeElevesPhotosModifiees(TEcole &ecole, TDateTime depuis)
{
    // Without an earlier synchronisation, the search starts at midnight on 15 August of the school
    // year's first calendar year: 15 August 2024 for 2024.
    const TDateTime debut = depuis.IsZero() ? TDateTime::EncodeDateTime(ecole.AnneeScolaire, 8, 15, 0, 0, 0) : depuis;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    // The join gives one row for each matching study, so DISTINCT is needed to keep a pupil with
    // several open studies from being sent more than once.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT PHOTO_ELEVE.ELEVE_ID FROM PHOTO_ELEVE, ETUDES"));
    q.SQL().Add(QStringLiteral("WHERE PHOTO_ELEVE.DATE_MODIF >= :dDepuis AND PHOTO_ELEVE.ELEVE_ID = ETUDES.ELEVE_ID"));
    q.SQL().Add(QStringLiteral("AND ETUDES.DATE_SORTIE IS NULL ORDER BY PHOTO_ELEVE.ELEVE_ID"));
    q.ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(debut);
    q.Open();
    QList<TEleve *> eleves;
    // The query covers the whole database; a pupil the school object does not find is left out.
    for (; !q.Eof(); q.Next())
        if (TEleve *e = ecole.GetEleveById(q.Fields(0).AsInteger()))
            eleves.append(e);
    return eleves;
}

// Decodes the picture and encodes it again, so that only bytes Qt can read as JPEG go out. The
// base64 text is then cut into lines of 76 characters joined by CR LF, with no line end after the
// last one. Unreadable data throws, which the photo loop relies on to skip the pupil.
QByteArray PhotoBase64(const QByteArray &jpeg)
{
    QImage image;
    if (!image.loadFromData(jpeg, "JPEG"))
        throw Exception(QStringLiteral("La photo n'est pas une image JPEG lisible."));
    QByteArray reencode;
    QBuffer tampon(&reencode);
    tampon.open(QIODevice::WriteOnly);
    if (!image.save(&tampon, "JPEG"))
        throw Exception(QStringLiteral("La photo n'a pas pu être convertie en JPEG."));
    const QByteArray b64 = reencode.toBase64();
    QByteArray out;
    // Each 76 characters cost at most 2 more for the line break, hence the division by 38. For 200
    // characters there are two breaks, so 204 bytes are needed and 207 reserved.
    out.reserve(b64.size() + b64.size() / 38 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            out += "\r\n";
        out += b64.mid(i, 76);
    }
    return out;
}

void EcritPhoto(TFichierPlateforme &l, TEleve &eleve)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PHOTO FROM PHOTO_ELEVE WHERE ELEVE_ID = :iEleve"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve.ELEVE_ID);
    q.Open();
    // No row and an empty photo are treated alike: the pupil still gets a record, with an empty
    // picture element.
    const QByteArray jpeg = q.Eof() ? QByteArray() : q.Fields(0).AsBytes();
    l.DebutEnregistrement();
    // Raw lines keep the base64 text and its line breaks as they are. Neither digits nor base64
    // contain a character that XML needs escaped.
    l.LigneBrute("<ideleve>" + QByteArray::number(eleve.ELEVE_ID) + "</ideleve>");
    if (jpeg.isEmpty())
        l.LigneBrute("<picture></picture>");
    else {
        l.LigneBrute("<picture>data:image/jpeg;base64," + PhotoBase64(jpeg));
        l.LigneBrute("</picture>");
    }
    l.FinEnregistrement();
}

// Sends the changed photos one at a time between a startsynchro and a setstatut request. A photo
// that cannot be prepared is logged and skipped, but a failed transfer or a refused request ends
// the run with false, without storing a new synchronisation date. The next run then searches from
// the same date again.
bool EnvoiePhotos(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    constexpr int kModule = ModuleSynchro::Photos;
    if (moteur.GetAnneeScolairePlateforme() != moteur.AnneeAffichee())
        return false;
    // Reloaded first so that the date of the last synchronisation read below is the current one.
    moteur.RechargeParametres();
    bool lu = false;
    const TDateTime depuis = ParseParamDateTime(moteur.Parametre(QStringLiteral("SYNCH_PHOT")), &lu);
    // The server's time is taken before the search and stored only at the end. A photo changed
    // while the others are being sent is then later than the stored date and is found next time.
    const TDateTime heure = moteur.HeureServeur();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(kModule, 700);
    const QString pc = GetComputerNameStr();
    int status = 0;
    QString reponse;
    moteur.ExecuteRequete(QStringLiteral("startsynchro"), QStringLiteral("photos"), pc, status, reponse);
    if (!moteur.JugeRequete(kModule, status, reponse))
        return false;
    const bool interactif = moteur.Interactif() && moteur.OnProgression;
    if (interactif)
        moteur.OnProgression(1, 100, QStringLiteral("Recherche des photos modifiées"), QStringLiteral("Photos"));
    // If the stored parameter cannot be read as a date, a zero date is passed and the search uses
    // its 15 August default.
    const QList<TEleve *> eleves = ListeElevesPhotosModifiees(ecole, lu ? depuis : TDateTime());
    int envoyees = 0;
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve *e = eleves[i];
        // Every pupil uses the same path, so the file is removed in each turn, on success as on
        // failure.
        const QString chemin = moteur.GetDossierSynchro() + QStringLiteral("/photos.xml");
        try {
            // The file object lives only inside the try block, so it is destroyed before the file
            // is sent below or removed in the handler.
            TFichierPlateforme fichier(chemin, QStringLiteral("eleves"), QStringLiteral("update"));
            EcritPhoto(fichier, *e);
            fichier.Termine();
        } catch (const Exception &x) {
            // One unreadable photo does not hold back the others.
            QFile::remove(chemin);
            ElvJournal(moteur, kModule,
                       QStringLiteral("Photo de %1 non envoyée : %2").arg(e->GetNomPrenom(), x.Message()));
            continue;
        }
        if (interactif)
            moteur.OnProgression(i, int(eleves.size()) - 1, e->GetNomPrenom(), QStringLiteral("Envoi des photos"));
        moteur.EnvoieFichier(chemin, status);
        // Removed before the status is judged, so that a failed transfer does not leave the photo
        // on disk.
        QFile::remove(chemin);
        if (!moteur.JugeReponse(kModule, status))
            return false;
        // The transfer only delivers the file; this separate request names what was delivered, and
        // its answer is judged on its own.
        moteur.ExecuteRequete(QStringLiteral("upload"), QStringLiteral("photos"), pc, status, reponse);
        if (!moteur.JugeRequete(kModule, status, reponse))
            return false;
        ++envoyees;
    }
    moteur.ExecuteRequete(QStringLiteral("setstatut"), QStringLiteral("photos"), QStringLiteral("ok"), status, reponse);
    if (!moteur.JugeRequete(kModule, status, reponse)) {
        moteur.JugeReponse(kModule, 736);
        return false;
    }
    const QString message = envoyees == 0   ? QStringLiteral("Pas de photos envoyées")
                            : envoyees == 1 ? QStringLiteral("1 photo envoyées")
                                            : QStringLiteral("%1 photos envoyées").arg(envoyees);
    moteur.MemoriseDateSynchro(kModule, heure);
    return moteur.JugeReponse(kModule, 800, message);
}

// ---------------------------------------------------------------- year-end results

bool IsResultatEnAttente(const tEtudeEleve &etude)
{
    // A result is pending as long as either half is missing: the session or the type of result.
    return etude.RESULTAT == 0 || etude.TYPE_RESULTAT == 0;
}

// Gives the ids of the subjects marked AJOURNE as a comma-separated list, such as "12,47". A pupil
// without a report card, without a model for it or without periods gives an empty text instead of
// an error.
QString GetMatieresAjournees(TEleve &eleve)
{
    TBulletinEleve *bulletin = nullptr;
    try {
        bulletin = eleve.GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        return {};
    }
    if (!bulletin)
        return {};
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    if (!periodes || periodes->Count() == 0)
        return {};
    // The first period alone is read, and the loop below also accepts a period without a subject
    // list.
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    QStringList ids;
    for (int i = 0; lignes && i < lignes->Count(); ++i)
        if (lignes->GetItem(i)->AJOURNE)
            ids << QString::number(lignes->GetItem(i)->MATIEREID);
    return ids.join(QLatin1Char(','));
}

QString GetCertificats(TEleve &eleve, int anneeScolaire)
{
    TDiplomes *diplomes = eleve.GetDiplomes();
    QStringList types;
    for (int i = 0; diplomes && i < diplomes->Count(); ++i) {
        const TDiplome *d = diplomes->GetItem(i);
        // Both conditions must hold: a certificate from another year, or one of this year that was
        // not obtained, is left out.
        if (d->ANNEE_SCOLAIRE == anneeScolaire && d->TYPE_RESULTAT == ResultatObtenu)
            types << QString::number(d->TYPE_CERTIFICAT);
    }
    return types.join(QLatin1Char(','));
}

QString EcritResultats(TFichierPlateforme &f, TEcole &ecole, const QList<TEleve *> &eleves)
{
    for (TEleve *e : eleves) {
        const tEtudeEleve etude = e->GetEtude();
        const int session = etude.RESULTAT;
        // A pupil without a session has no result yet and gets no record.
        if (session == 0)
            continue;
        const int code = etude.TYPE_RESULTAT;
        // The current class decides the level and teaching type; the study row is used only for a
        // pupil without a class.
        const int niveau = e->Classe ? e->Classe->Niveau : etude.NIVEAU;
        const int typeEns = e->Classe ? e->Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
        // Only code 1 at levels 6 and 7 is translated. At level 6 it becomes 201 for teaching
        // types 2 and 3 and 101 for the others; at level 7 it becomes 101 whatever the type. Code
        // 1 at level 5 stays 1, and code 3 stays 3 at any level.
        int typeResultat = code;
        if (code == 1 && niveau == 6)
            typeResultat = typeEns == 2 || typeEns == 3 ? 201 : 101;
        else if (code == 1 && niveau == 7)
            typeResultat = 101;
        f.DebutEnregistrement();
        f.Entier("ideleve", e->ELEVE_ID);
        f.Entier("session", session);
        f.Entier("type_resultat", typeResultat);
        f.Texte("type_exception", niveau == 7 ? QStringLiteral("1") : QStringLiteral("0"));
        // These three codes describe their restriction by the authorised forms and sections; the
        // other codes use the general restriction text.
        if (code == 10 || code == 15 || code == 16)
            f.Texte("restriction", TexteFormesSections(etude.FORME_SECTION_AUTORISE));
        else
            f.Texte("restriction", TexteRestrictions(etude, false));
        // For session 2 the element is left out of the record entirely, not sent empty.
        if (session != 2)
            f.Texte("matiere_ajournee", GetMatieresAjournees(*e));
        f.Texte("certificat", GetCertificats(*e, ecole.AnneeScolaire));
        f.FinEnregistrement();
    }
    return QStringLiteral("Résultats synchronisés");
}

bool EnvoieResultats(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QList<TEleve *> &eleves)
{
    return moteur.EnvoieTable(ElvEtape(17, "resultats", "resultats.xml", "resultats", 737, true, false,
                                       QStringLiteral("Envoi de la liste des résultats")),
                              [&](TFichierPlateforme &f) { return EcritResultats(f, ecole, eleves); });
}

// ---------------------------------------------------------------- learning adjustments

QString EcritAmenagements(TFichierPlateforme &f, TEcole &ecole, const QList<TEleve *> &eleves)
{
    // Two passes: the pupils with special needs, then those who no longer
    // are (their adjustment withdrawn on the platform).
    for (int passe = 0; passe < 2; ++passe) {
        for (TEleve *e : eleves) {
            const bool besoins = ecole.HasBesoinsSpecifiques(e);
            // Each pass keeps one group: with needs in pass 0, without in pass 1. All the active
            // records therefore precede the withdrawals in the file.
            if (besoins != (passe == 0))
                continue;
            TInfosApprentissage infos(e->ELEVE_ID);
            const TInfoApprentissage *premier = infos.Premier();
            // The record is identified by the id of the first adjustment, so a pupil without one
            // cannot be written, not even as a withdrawal.
            if (!premier)
                continue;
            f.DebutEnregistrement();
            f.Entier("id_amenagement", premier->Id);
            f.Entier("id_eleve", e->ELEVE_ID);
            if (passe == 0) {
                f.Texte("type_amenagement", ElvTexte(premier->TYPE_INTEGRATION != 0));
                f.Texte("amenagement_materiel", premier->Texte(QStringLiteral("AMENAGEMENT_MATERIEL")));
                f.Texte("amenagement_organisationel", premier->Texte(QStringLiteral("AMENAGEMENT_ORGANISAT")));
                f.Texte("amenagement_pedagogique", premier->Texte(QStringLiteral("AMENAGEMENT_PEDA")));
                f.Texte("statut", QStringLiteral("1"));
            } else {
                // A withdrawal carries only the two ids and status 9; the adjustment texts are not
                // repeated.
                f.Texte("statut", QStringLiteral("9"));
            }
            f.FinEnregistrement();
        }
    }
    return QStringLiteral("Historique des aménagements raisonnables synchronisés");
}

// Returns true without contacting the platform when the option is not switched on or no pupil has
// changed: having nothing to send counts as success.
bool EnvoieAmenagements(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    moteur.RechargeParametres();
    if (moteur.Parametre(QStringLiteral("LMV_AMENAG")).trimmed() != QLatin1String("1"))
        return true;
    bool lu = false;
    const TDateTime depuis = ParseParamDateTime(moteur.Parametre(QStringLiteral("SYNCH_AMEN")), &lu);
    QList<TEleve *> eleves;
    // An unreadable date is passed as zero, as for the photos, and the selection of pupils is left
    // to the school object.
    ecole.GetElevesApprentissageModifies(eleves, lu ? depuis : TDateTime());
    if (eleves.isEmpty())
        return true;
    // The only step built by ElvEtape here without the school year test.
    TEtapeEnvoi e = ElvEtape(46, "amenagements", "amenagement.xml", "amenagement", kCodeErreurAmenagements, false,
                             false, QStringLiteral("Envoi de la liste des aménagements raisonnables"));
    e.ModuleDate = 46;
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) { return EcritAmenagements(f, ecole, eleves); });
}
