#include "kiosks/devicesync/SynchroTablettes.h"

#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesMidi.h"
#include "absences/EchangeScans.h"
#include "absences/TerminalScanner.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "kiosks/devicesync/FichiersAppareils.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <algorithm>

namespace {

void SynchroTabStatut(const TSuiviTablettes &s, const QString &texte)
{
    if (s.statut)
        s.statut(texte);
    if (s.traiteMessages)
        s.traiteMessages();
}

void SynchroTabOperation(const TSuiviTablettes &s, const QString &operation, const QString &detail = {})
{
    if (s.operation)
        s.operation(operation, detail);
    if (s.traiteMessages)
        s.traiteMessages();
}

// One file into the current folder's sub-folder, made when missing.
bool SynchroTabEnvoie(TClientFtpScans &ftp, const QString &dossier, const QString &local, const QString &nom)
{
    ftp.Quitte();
    if (!ftp.Connecte())
        return false;
    if (!ftp.ChangeDossier(dossier) && !(ftp.CreeDossier(dossier) && ftp.ChangeDossier(dossier))) {
        ftp.Quitte();
        return false;
    }
    const bool ok = ftp.Envoie(local, nom);
    ftp.Quitte();
    return ok;
}

// The changed photos of several sites into one folder's "Images" (the single
// folder "0000"); true when every one went.
bool SynchroTabPhotosDossier(TEcole *ecole, TClientFtpScans &ftp, const QString &dossier,
                             const QSet<QString> &sites, TDateTime depuis, const QString &dossierEnvoi,
                             QString &raison)
{
    QList<TEleve *> modifies;
    ecole->GetElevesPhotoModifiee(modifies, depuis);
    QStringList fichiers;
    bool toutes = true;
    for (TEleve *e : modifies) {
        if (!sites.contains(e->GetEtude().CODE_IMPLANTATION))
            continue;
        const QString nom = e->GetMatricule() + QStringLiteral(".jpg");
        const QString fichier = QDir(dossierEnvoi).filePath(nom);
        QImage photo;
        if (!NomDistantSur(nom) || !e->GetPhoto(photo) || !photo.save(fichier, "JPG")) {
            raison = QStringLiteral("la photo de ") + e->GetNomPrenom() +
                     QStringLiteral(" n'a pas pu être préparée");
            toutes = false;
            continue;
        }
        fichiers << fichier;
    }
    if (!fichiers.isEmpty()) {
        const QString images = kAppareilsDossierImages;
        ftp.Quitte();
        const bool entre =
            ftp.Connecte() && ftp.ChangeDossier(dossier) &&
            (ftp.ChangeDossier(images) || (ftp.CreeDossier(images) && ftp.ChangeDossier(images)));
        if (!entre) {
            raison = ftp.DerniereErreur();
            toutes = false;
        }
        for (const QString &f : fichiers)
            if (entre && !ftp.Envoie(f, QFileInfo(f).fileName())) {
                raison = ftp.DerniereErreur();
                toutes = false;
            }
        ftp.Quitte();
    }
    for (const QString &f : fichiers)
        QFile::remove(f);
    return toutes;
}

QString SynchroTabNomSite(TEcole *ecole, const QString &code)
{
    TImplantation *site = ecole->Implantations ? ecole->Implantations->FindByCode(code) : nullptr;
    return site && !site->LIBELLE_COURT.isEmpty() ? site->LIBELLE_COURT : code;
}

bool SynchroTabSiteActif(TEcole *ecole, const QString &code)
{
    TImplantation *site = ecole->Implantations ? ecole->Implantations->FindByCode(code) : nullptr;
    return !site || site->FLG_RESERV_TABLETTE;
}

QList<TTypeRepas *> SynchroTabTypes(TEcole *ecole)
{
    QList<TTypeRepas *> types;
    if (TTypesRepas *t = ecole->GetTypesRepas())
        for (int i = 0; i < t->Count(); ++i)
            types << t->GetItem(i);
    return types;
}

} // namespace

TConfigFtpScans ConfigFtpTablettes(TRunTablettes run)
{
    TConfigFtpScans c;
    const bool presences = run == TRunTablettes::Presences;
    c.hote = (presences ? GlobalParams.TABL_FTP_A : GlobalParams.SCAN_FTP_A).trimmed();
    c.utilisateur = presences ? GlobalParams.TABL_FTP_U : GlobalParams.SCAN_FTP_U;
    c.motDePasse = presences ? GlobalParams.TABL_FTP_P : GlobalParams.SCAN_FTP_P;
    c.plainAutorise = FtpClairAutorise();
    return c;
}

QString ReglageFtpTablettesManquant(const TConfigFtpScans &config)
{
    if (config.hote.trimmed().isEmpty())
        return QStringLiteral("Aucun serveur FTP n'est défini");
    if (config.utilisateur.isEmpty())
        return QStringLiteral("Aucun utilisateur FTP n'est défini");
    if (config.motDePasse.isEmpty())
        return QStringLiteral("Aucun mot de passe FTP n'est défini");
    return {};
}

TBilanEnvoiTablettes EnvoieTablettes(TEcole *ecole, TRunTablettes run, const QString &dossierTablettes,
                                     const TSuiviTablettes &suivi)
{
    TBilanEnvoiTablettes bilan;
    const TConfigFtpScans config = ConfigFtpTablettes(run);
    const QString manque = ReglageFtpTablettesManquant(config);
    if (!manque.isEmpty()) {
        bilan.message = manque;
        return bilan;
    }
    const QString envoi = QDir(dossierTablettes).filePath(kTablettesEnvoi);
    QDir().mkpath(envoi);
    QFile::setPermissions(envoi, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QStringList codes;
    ecole->GetListeImplantationsEleves(codes);
    QStringList actifs;
    for (const QString &code : codes)
        if (SynchroTabSiteActif(ecole, code))
            actifs << code;
    if (actifs.isEmpty()) {
        bilan.message = kTablettesAucuneImplantation;
        return bilan;
    }

    const bool unique = GlobalParams.REPA_FTP;
    const QStringList personnel =
        run == TRunTablettes::Repas ? LignesPersonnelAppareils(ecole) : QStringList();
    const QStringList typesRepas = LignesTypeRepasTablette(SynchroTabTypes(ecole));
    // One folder, one file each: with "0000" every site's pupils in it.
    struct Lot
    {
        QString dossier;
        QStringList sites;
    };
    QList<Lot> lots;
    if (unique)
        lots << Lot{kAppareilsDossierUnique, actifs};
    else
        for (const QString &code : actifs)
            lots << Lot{code, {code}};

    const int pas = 100 / int(lots.size());
    int pourcent = 0;
    TClientFtpScans ftp(config);
    for (const Lot &lot : lots) {
        SynchroTabStatut(suivi, QStringLiteral("Traitement de l'implantation ") +
                                    (unique ? lot.dossier : SynchroTabNomSite(ecole, lot.dossier)));
        SynchroTabOperation(suivi, QStringLiteral("Création de la liste des élèves"));
        QStringList lignes;
        for (const QString &site : lot.sites)
            lignes << LignesElevesTablette(ecole, site);
        if (run == TRunTablettes::Repas) {
            SynchroTabOperation(suivi, QStringLiteral("Création de la liste des membres du personnel"));
            lignes << personnel;
        }
        const auto ecrit = [&](const QString &nom, const QStringList &contenu) {
            const QString chemin = QDir(envoi).filePath(nom);
            QString erreur;
            if (!EcritFichierAppareil(chemin, OctetsAppareil(contenu), erreur)) {
                bilan.erreurs << erreur;
                return QString();
            }
            return chemin;
        };
        const auto envoie = [&](const QString &nom, const QStringList &contenu) {
            const QString chemin = ecrit(nom, contenu);
            if (chemin.isEmpty())
                return false;
            const bool ok = nom == kAppareilsElevesTxt ? UploadStudentList(ftp, lot.dossier, chemin)
                                                       : SynchroTabEnvoie(ftp, lot.dossier, chemin, nom);
            if (!ok)
                bilan.erreurs << QStringLiteral("%1 (%2) n'a pas été envoyé : %3")
                                     .arg(nom, lot.dossier, ftp.DerniereErreur());
            QFile::remove(chemin);
            return ok;
        };
        SynchroTabOperation(suivi, QStringLiteral("Envoi de la liste des élèves"));
        bool ok = envoie(kAppareilsElevesTxt, lignes);

        SynchroTabOperation(suivi, QStringLiteral("Mise à jour des photos des élèves"));
        const TDateTime debut = DebutEnvoiPhotosAppareils();
        const TDateTime depuis = DatePhotosAppareils(TFamilleAppareil::Tablettes, lot.dossier);
        QString raison;
        const bool photos = unique
                                ? SynchroTabPhotosDossier(ecole, ftp, lot.dossier,
                                                          QSet<QString>(lot.sites.begin(), lot.sites.end()),
                                                          depuis, envoi, raison)
                                : SendPhotos(ecole, ftp, lot.dossier, depuis, envoi, TSuiviScan{}, &raison);
        if (photos)
            ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Tablettes, lot.dossier, debut);
        else
            bilan.erreurs << QStringLiteral("Photos de %1 non envoyées : %2").arg(lot.dossier, raison);

        ok = envoie(kAppareilsTypeRepasTxt, typesRepas) && ok;
        ok = envoie(kAppareilsParamsRepasTxt,
                    LignesParamsRepas(SeuilParamsRepasSite(ecole, lot.sites.first()))) &&
             ok;
        if (ok)
            ++bilan.sites;
        pourcent += pas;
        if (suivi.progression)
            suivi.progression(pourcent);
    }
    if (!bilan.erreurs.isEmpty())
        bilan.message = QStringLiteral("L'envoi vers les tablettes n'a pas abouti :\r\n") +
                        bilan.erreurs.join(QStringLiteral("\r\n"));
    return bilan;
}

TBilanReceptionTablettes RecupereTablettes(TEcole *ecole, TRunTablettes run, const QString &dossierTablettes,
                                           const TSuiviTablettes &suivi)
{
    TBilanReceptionTablettes bilan;
    const TConfigFtpScans config = ConfigFtpTablettes(run);
    const QString manque = ReglageFtpTablettesManquant(config);
    if (!manque.isEmpty()) {
        bilan.erreurs << manque;
        return bilan;
    }
    const QString traitement = QDir(dossierTablettes).filePath(kTablettesTraitement);
    QDir().mkpath(traitement);
    QFile::setPermissions(traitement, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QStringList dossiers;
    if (GlobalParams.REPA_FTP)
        dossiers << kAppareilsDossierUnique;
    else
        ecole->GetListeImplantationsEleves(dossiers);
    const QString dossierRepas =
        GlobalParams.REPA_FTP ? kAppareilsUploadListRepasScanner : kAppareilsUploadRepas;
    const QList<QPair<QString, QString>> sources{
        {kAppareilsUploadPresences, kAppareilsListeFichiersPresences},
        {dossierRepas, kAppareilsListeFichiersRepas}};
    TClientFtpScans ftp(config);
    for (const QString &dossier : dossiers) {
        SynchroTabStatut(suivi,
                         QStringLiteral("Traitement de l'implantation ") + SynchroTabNomSite(ecole, dossier));
        for (const auto &[sous, listing] : sources) {
            ftp.Quitte();
            if (!ftp.Connecte()) {
                bilan.erreurs << QStringLiteral("Connexion au serveur FTP impossible : ") +
                                     ftp.DerniereErreur();
                return bilan;
            }
            if (!ftp.ChangeDossier(dossier) || !ftp.ChangeDossier(sous))
                continue; // nothing uploaded there yet
            QStringList noms;
            if (!ftp.Liste(noms)) {
                bilan.erreurs << QStringLiteral("Le dossier %1/%2 n'a pas pu être listé : %3")
                                     .arg(dossier, sous, ftp.DerniereErreur());
                continue;
            }
            QString erreur;
            EcritFichierAppareil(QDir(dossierTablettes).filePath(listing), OctetsListeNoms(noms), erreur);
            for (const QString &nom : NomsAFetcher(noms, true)) {
                const QString local = NomLocalScan(traitement, nom);
                if (local.isEmpty())
                    continue;
                if (!ftp.Telecharge(nom, local) || !QFileInfo::exists(local)) {
                    bilan.erreurs << QStringLiteral("Le fichier « %1 » n'a pas pu être téléchargé : %2")
                                         .arg(nom, ftp.DerniereErreur());
                    continue;
                }
                // Kept only once gone from the server: otherwise it would come
                // back and be recorded a second time.
                if (!ftp.Supprime(nom)) {
                    QFile::remove(local);
                    bilan.erreurs << QStringLiteral(
                                         "Le fichier « %1 » n'a pas pu être supprimé du serveur (%2) : il "
                                         "y reste et sera repris à la prochaine récupération.")
                                         .arg(nom, ftp.DerniereErreur());
                    continue;
                }
                ++bilan.recus;
            }
        }
    }
    ftp.Quitte();
    return bilan;
}

QString TexteScanTablette(int code, int periode)
{
    QString quoi;
    switch (code) {
    case 0:
        quoi = QStringLiteral("Présence");
        break;
    case 20:
        quoi = QStringLiteral("Retard");
        break;
    case 50:
        quoi = QStringLiteral("Absence");
        break;
    default:
        return {};
    }
    if (periode == 0)
        return code == 50 ? QString() : quoi + QStringLiteral(" Midi");
    if (periode < 1 || periode > 10)
        return {};
    return quoi + QLatin1Char(' ') + QString::number(periode) +
           (periode == 1 ? QStringLiteral("re heure") : QStringLiteral("e heure"));
}

TListeTablettes ListeFichiersTablettes(TEcole *ecole, const QString &dossierTablettes)
{
    TListeTablettes liste;
    const QString traitement = QDir(dossierTablettes).filePath(kTablettesTraitement);
    const QString quarantaine = QDir(dossierTablettes).filePath(kTablettesQuarantaine);
    const QStringList fichiers = QDir(traitement).entryList(QDir::Files, QDir::Name);
    TTypesRepas *types = ecole->GetTypesRepas();
    for (const QString &nom : fichiers) {
        const QString chemin = QDir(traitement).filePath(nom);
        // A name holding both words gives both kinds of rows.
        const bool presences = nom.contains(QLatin1String("Presences"));
        const bool repas = nom.contains(QLatin1String("Repas"));
        if (!presences && !repas)
            continue;
        std::vector<TLigneTablette> lignes;
        QStringList erreurs;
        const auto erreur = [&](int ligne, const QString &texte) {
            erreurs << QStringLiteral("Fichier « %1 », ligne %2 : %3").arg(nom).arg(ligne).arg(texte);
        };
        if (presences) {
            const auto lu = LitFichierPresencesTablette(chemin);
            // A period out of range is refused at validation, on its own row:
            // the file's other lines still count.
            QSet<int> seules;
            for (const TLignePresenceTablette &l : lu.horsPlage)
                seules.insert(l.ligne);
            for (const TErreurLigneAppareil &e : lu.erreurs)
                if (!seules.contains(e.ligne))
                    erreurs << e.message;
            QList<TLignePresenceTablette> lues = lu.lignes + lu.horsPlage;
            std::stable_sort(lues.begin(), lues.end(),
                             [](const auto &x, const auto &y) { return x.ligne < y.ligne; });
            for (const TLignePresenceTablette &l : lues) {
                if (l.code == -1 || (l.code == 50 && l.periode == 0))
                    continue;
                TLigneTablette r;
                r.fichier = chemin;
                r.ligne = l.ligne;
                r.eleve = ecole->GetEleveByMatricule(l.identifiant);
                if (!r.eleve) {
                    erreur(l.ligne, QStringLiteral("identifiant inconnu : ") + l.identifiant);
                    continue;
                }
                r.implantation = r.eleve->GetEtude().CODE_IMPLANTATION;
                r.nom = r.eleve->GetNomPrenom();
                r.date = l.date;
                r.code = l.code;
                r.periode = l.periode;
                r.scanning = TexteScanTablette(l.code, l.periode);
                lignes.push_back(r);
            }
        }
        if (repas) {
            const auto lu = LitFichierRepasTablette(chemin);
            for (const TErreurLigneAppareil &e : lu.erreurs)
                erreurs << e.message;
            for (const TLigneRepasTablette &l : lu.lignes) {
                if (l.typeRepas == -1)
                    continue;
                TLigneTablette r;
                r.presence = false;
                r.fichier = chemin;
                r.ligne = l.ligne;
                r.eleve = ecole->GetEleveByMatricule(l.personne);
                if (!r.eleve)
                    r.eleve = ecole->GetEleveByCodeCarte(l.personne);
                if (!r.eleve && ecole->GetPersonnels())
                    r.personnel = ecole->GetPersonnels()->FindByMatricule(l.personne);
                if (!r.eleve && !r.personnel) {
                    erreur(l.ligne, QStringLiteral("personne inconnue : ") + l.personne);
                    continue;
                }
                const TTypeRepas *type = types ? types->FindById(l.typeRepas) : nullptr;
                if (!type) {
                    erreur(l.ligne,
                           QStringLiteral("type de repas inconnu : ") + QString::number(l.typeRepas));
                    continue;
                }
                r.implantation =
                    r.eleve ? r.eleve->GetEtude().CODE_IMPLANTATION : QStringLiteral("Personnel");
                r.nom = r.eleve ? r.eleve->GetNomPrenom()
                                : r.personnel->Nom + QLatin1Char(' ') + r.personnel->Prenom;
                r.date = l.date;
                r.repasTypeId = l.typeRepas;
                r.scanning = type->LIBELLE;
                int slot = 0;
                for (int s : l.supplements) {
                    r.supplementsTexte << QString::number(s);
                    if (slot < 10 && types->FindById(s))
                        r.supplements[slot++] = s;
                }
                while (r.supplementsTexte.size() < 10)
                    r.supplementsTexte << QString();
                lignes.push_back(r);
            }
        }
        if (!erreurs.isEmpty()) {
            liste.erreurs << erreurs;
            QString deplace;
            if (MetFichierEnQuarantaine(chemin, quarantaine, deplace))
                liste.quarantaine << nom;
            else
                liste.erreurs << deplace;
            continue;
        }
        liste.fichiers << chemin;
        for (TLigneTablette &r : lignes)
            liste.lignes.push_back(std::move(r));
    }
    return liste;
}

namespace {

// The period's entry of that day, null when the day has no row.
THeureAbsence *SynchroTabEntree(TAbsences *registre, TDateTime date, int periode)
{
    TJourAbsence *jour = registre->GetDay(date);
    return jour ? jour->GetItem(periode) : nullptr;
}

bool SynchroTabPresenceVide(const THeureAbsence *h)
{
    return !h || (h->Type == kPresent && !h->Justificatif);
}

int SynchroTabPresence(TEcole *ecole, TLigneTablette &r, const QString &codeUser)
{
    TAbsences *registre = r.eleve->GetAbsences();
    const THeureAbsence *h = SynchroTabEntree(registre, r.date, r.periode);
    if (h && h->Type == kPresent && h->Justificatif)
        return kEtatTabletteDeja;
    if (registre->IsNoSchoolDay(kSelPeriode, r.periode, r.date))
        return kEtatTabletteEnregistre;
    TModeleJustificatifs *modeles = ecole->GetModeleJustificatifs();
    TModeleJustificatif *modele = modeles ? modeles->GetDefault() : nullptr;
    if (!modele) {
        r.erreur = kTablettesSansJustificatif;
        return kEtatTabletteRejete;
    }
    TJustificatifAbsence *j = registre->NewJustificatif(modele, 0, QString(), codeUser);
    registre->AddAbsence(kSelPeriode, r.periode, r.date, r.date, kPresent, j, TDateTime(), 0);
    return kEtatTabletteEnregistre;
}

int SynchroTabMarque(TLigneTablette &r, int type)
{
    TAbsences *registre = r.eleve->GetAbsences();
    if (registre->IsNoSchoolDay(kSelPeriode, r.periode, r.date))
        return kEtatTabletteEnregistre;
    if (type == kAbsent && r.periode > GlobalParams.TOTPERIODE && GlobalParams.TOTPERIODE > 0)
        return kEtatTabletteEnregistre;
    const THeureAbsence *h = SynchroTabEntree(registre, r.date, r.periode);
    if (!SynchroTabPresenceVide(h))
        return kEtatTabletteDeja;
    registre->AddAbsence(kSelPeriode, r.periode, r.date, r.date, type, nullptr, TDateTime(), 0);
    return kEtatTabletteEnregistre;
}

int SynchroTabMidi(TEcole *ecole, TEleve *eleve, TDateTime date)
{
    if (TAbsencesMidi().ExisteAbsence(eleve->ELEVE_ID, date))
        return kEtatTabletteDeja;
    ecole->AjouteAbsenceMidi(eleve, date);
    return kEtatTabletteEnregistre;
}

bool SynchroTabHorsCours(const TLigneTablette &r)
{
    return r.presence && (r.periode > 10 || r.periode < 0);
}

int SynchroTabLigne(TEcole *ecole, TLigneTablette &r, const QString &codeUser)
{
    r.erreur.clear();
    if (r.presence) {
        if (r.periode == 0)
            return SynchroTabMidi(ecole, r.eleve, r.date);
        if (SynchroTabHorsCours(r)) {
            r.erreur = QStringLiteral("Période %1 en dehors des périodes de cours (1 à 10)").arg(r.periode);
            return kEtatTabletteRejete;
        }
        switch (r.code) {
        case 0:
            return SynchroTabPresence(ecole, r, codeUser);
        case 50:
            return SynchroTabMarque(r, kAbsent);
        case 20:
            return SynchroTabMarque(r, kRetard);
        default:
            return kEtatTabletteEnregistre; // listed, nothing to record
        }
    }
    const TEcole::TSupplementsIds &supplements = r.supplements;
    if (r.personnel)
        return ecole->EnregistreRepasScanPersonnel(r.personnel, r.repasTypeId, r.date, 0, supplements)
                   ? kEtatTabletteEnregistre
                   : kEtatTabletteDeja;
    const bool nouveau =
        ecole->EnregistreRepasScanSupplements(r.eleve, r.repasTypeId, r.date, 0, supplements);
    const int midi = SynchroTabMidi(ecole, r.eleve, r.date);
    return nouveau || midi == kEtatTabletteEnregistre ? kEtatTabletteEnregistre : kEtatTabletteDeja;
}

} // namespace

TBilanValidationTablettes ValideTablettes(TEcole *ecole, TListeTablettes &liste,
                                          const QString &dossierTablettes, const QString &codeUser,
                                          TDateTime quand, const std::function<void(int ligne)> &apresLigne)
{
    TBilanValidationTablettes bilan;
    bilan.fichiersPresents = std::any_of(liste.fichiers.begin(), liste.fichiers.end(),
                                         [](const QString &f) { return QFileInfo::exists(f); });
    const QString traites = QDir(dossierTablettes).filePath(kTablettesTraites);
    QDir().mkpath(traites);
    QFile::setPermissions(traites, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int index = 0;
    for (const QString &fichier : liste.fichiers) {
        std::vector<int> rangs;
        for (int i = 0; i < int(liste.lignes.size()); ++i)
            if (liste.lignes[i].fichier == fichier)
                rangs.push_back(i);
        QSet<TEleve *> touches;
        bool rejet = false;
        try {
            TSaveTransaction transaction;
            for (int i : rangs) {
                TLigneTablette &r = liste.lignes[i];
                if (r.eleve)
                    touches.insert(r.eleve);
                r.etat = SynchroTabLigne(ecole, r, codeUser);
                // A period no tablet can get right is refused again at every
                // validation: it does not hold its file back.
                rejet = rejet || (r.etat == kEtatTabletteRejete && !SynchroTabHorsCours(r));
                if (apresLigne)
                    apresLigne(index);
                ++index;
            }
            transaction.Commit();
        } catch (const std::exception &e) {
            // The file's rows went back with its transaction; the registers
            // read what is stored again.
            for (TEleve *eleve : touches)
                eleve->ReleaseAbsences();
            const QString texte = QString::fromUtf8(e.what());
            for (int i : rangs) {
                liste.lignes[i].etat = kEtatTabletteRejete;
                if (liste.lignes[i].erreur.isEmpty())
                    liste.lignes[i].erreur = QStringLiteral("Fichier non enregistré : ") + texte;
            }
            rejet = true;
        }
        for (int i : rangs) {
            const int etat = liste.lignes[i].etat;
            bilan.enregistrees += etat == kEtatTabletteEnregistre;
            bilan.deja += etat == kEtatTabletteDeja;
            bilan.rejetees += etat == kEtatTabletteRejete && rejet;
            bilan.horsPeriodes += etat == kEtatTabletteRejete && !rejet;
        }
        if (rejet || !QFileInfo::exists(fichier))
            continue;
        const QString cible = QDir(traites).filePath(NomFichierValide(QFileInfo(fichier).fileName(), quand));
        QString cibleUnique = cible;
        for (int n = 2; QFileInfo::exists(cibleUnique); ++n) {
            const QFileInfo fi(cible);
            cibleUnique =
                fi.dir().filePath(fi.completeBaseName() + QStringLiteral(" (%1).").arg(n) + fi.suffix());
        }
        if (QFile::rename(fichier, cibleUnique))
            bilan.archives << QFileInfo(cibleUnique).fileName();
    }
    return bilan;
}
