#include "students/ui/DocumentsInscription.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/CardModel.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/CardLayouts.h"
#include "documents/ui/Class_Carte.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/VariablesEleve.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_InfosInscription.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/Frm_ChoixImprimanteCarte.h"
#include "students/ui/PreInscription_Pages.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace {

QString DocInscriptionTexteReglage(double valeur)
{
    return QString::number(valeur, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The identity sheet's blank boxes, filled by hand.
const QStringList &DocInscriptionChampsVides()
{
    static const QStringList champs = [] {
        QStringList c{"IDELEVE",
                      "PI",
                      "BOITE",
                      "COMMUNE",
                      "ETATCIVIL",
                      "PRIMO",
                      "DATETERELEVE",
                      "PREMINSCELEVE",
                      "DATEINTELEVE",
                      "FASEINT",
                      "EXCLUSION",
                      "DATEEXCLUSION",
                      "FASEANCIENETAB",
                      "INTSPEELEVE",
                      "DATEINT",
                      "TYPEINT",
                      "CEB",
                      "ANNEEOBT",
                      "ANNEESCOOBT",
                      "ISSUEDIFF",
                      "ANNEEETUDEDIFF",
                      "TRANSPORT",
                      "SOCTRANSPORT",
                      "REPAS",
                      "DATEATT",
                      "ANNEEATT",
                      "LM",
                      "EXEMPTELM",
                      "RAISON",
                      "OBS",
                      "OBG",
                      "OBGLM1",
                      "OBGLM2",
                      "OBGLM3",
                      "TYPE",
                      "MOTIFLIBRE",
                      "ESI",
                      "ECHANGEAUT",
                      "DATEDEROG",
                      "INSCTARDIVE",
                      "DATEARRIVEETAB",
                      "DATEDEMDEROG",
                      "DATEOCTDEROG",
                      "EQUIVALENCE",
                      "DROITINSC",
                      "RESP1PROFESSION",
                      "RESP1DIPLOME",
                      "RESP2PROFESSION",
                      "RESP2DIPLOME",
                      "DATESORTIE",
                      "INDICSORTIE",
                      "DATECDC",
                      "DATERECOM",
                      "MOTIFDEPART",
                      "NOUVETAB",
                      "NOUVETABFASE"};
        for (int n = 1; n <= 8; ++n)
            for (const char *p : {"ANNEESCO", "GRILLE", "CLASSE", "RM", "LM1_", "LM2_", "LM3_", "OBS", "OBG",
                                  "ACT", "ATTJUIN", "ATTSEPT", "PARAPH"})
                c << QLatin1String(p) + QString::number(n);
        return c;
    }();
    return champs;
}

class TDocInscriptionChamps
{
public:
    // Always written, even empty.
    void Pose(const QString &nom, const QString &valeur) { m_champs << nom + QLatin1Char('=') + valeur; }
    // Written only when not empty.
    void PoseSiNonVide(const QString &nom, const QString &valeur)
    {
        if (!valeur.isEmpty())
            Pose(nom, valeur);
    }
    const QStringList &Champs() const { return m_champs; }

private:
    QStringList m_champs;
};

QString DocInscriptionCivilite(int civilite)
{
    if (civilite == 1)
        return QStringLiteral("M");
    if (civilite == 2 || civilite == 3)
        return QStringLiteral("F");
    return QString();
}

// The supply text of DOCUMENTS for the code; false when the row is missing.
bool DocInscriptionLitTexte(const QString &code, QByteArray &contenu, bool &adresse)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT CONTENU, FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = :code"));
    q.ParamByName(QStringLiteral("code")).SetAsString(code);
    q.Open();
    if (q.IsEmpty())
        return false;
    contenu = q.Fields(0).AsString().toLatin1();
    adresse = q.Fields(1).AsString().trimmed() == QLatin1String("1");
    return true;
}

bool DocInscriptionFondamental(TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->IsFondamental() : eleve.GetEtude().FlgFondamental;
}

} // namespace

QString ModeleDocumentOfficiel(int numero)
{
    static const QStringList modeles{QString(),
                                     QStringLiteral("FicheSignaletiquePage1"),
                                     QStringLiteral("FicheSignaletiquePage2"),
                                     QStringLiteral("ChoixLangue"),
                                     QStringLiteral("FicheSignaletiqueIRF"),
                                     QStringLiteral("DroitImage"),
                                     QStringLiteral("DroitImageDoc1"),
                                     QStringLiteral("DroitImageDoc2A"),
                                     QStringLiteral("DroitImageDoc2B"),
                                     QStringLiteral("DroitImageDoc2C"),
                                     QStringLiteral("DroitImageDoc2D")};
    return modeles.value(numero);
}

QStringList VariablesCaracteres(const QString &prefixe, const QString &texte, int nombre)
{
    QStringList lignes;
    for (int n = 1; n <= nombre; ++n)
        lignes << prefixe + QString::number(n) + QLatin1Char('=') +
                      (n <= texte.size() ? texte.at(n - 1) : QLatin1Char(' '));
    return lignes;
}

QString ValeurDroitImage(int flag)
{
    if (flag == 1)
        return QStringLiteral("1");
    if (flag == 2)
        return QStringLiteral("0");
    return QString();
}

QString MailResponsable1(bool sielMail, const QString &mailAdresse, const QString &mailInfoEleve)
{
    if (sielMail && !mailAdresse.trimmed().isEmpty())
        return mailAdresse.trimmed();
    return mailInfoEleve;
}

QString AnneeEtudeDocument(int niveau, const QString &libelleFeminin)
{
    const QString ordinal = niveau == 1 ? QStringLiteral("1ère") : QString::number(niveau) + QLatin1Char('e');
    return ordinal + QStringLiteral(" année ") + libelleFeminin;
}

QStringList VariablesEcoleInscription(const TValeursEcole &ecole, TDateTime aujourdhui, bool officiel,
                                      bool dateCourte)
{
    QStringList v{QStringLiteral("NomEcole=") + ecole.NomEcole,
                  QStringLiteral("AdresseEcole=") + ecole.Adresse + QLatin1Char(' ') + ecole.Numero,
                  QStringLiteral("CPEcole=") + ecole.CodePostal,
                  QStringLiteral("LocaliteEcole=") + ecole.Localite,
                  QStringLiteral("TelephoneEcole=") + ecole.Telephone,
                  QStringLiteral("DateJour=") +
                      (dateCourte ? FormatDateShort(aujourdhui) : FormatDateLong(aujourdhui))};
    if (officiel)
        v << QStringLiteral("MailEcole=") + GlobalParams.MAIL_ECOLE
          << QStringLiteral("AdressePMS=") + GlobalParams.PMS_ADRESS
          << QStringLiteral("CPPMS=") + GlobalParams.PMS_CP
          << QStringLiteral("LocalitePMS=") + GlobalParams.PMS_LOCALI;
    return v;
}

TDocumentInscription ConstruitDocumentUserInscription(QTreeWidget *arbre, const QByteArray &contenu,
                                                      TEleve &eleve, const TValeursEcole &ecole,
                                                      TDateTime aujourdhui)
{
    TDocumentInscription d;
    d.Modele = QStringLiteral("DocEntete");
    d.Titre = QStringLiteral("DocEntete");
    d.Rtf << contenu;
    d.Logo = true;
    d.Variables = VariablesEcoleInscription(ecole, aujourdhui, false, false);
    QStringList valeurs;
    AjouteVariablesEleve(valeurs, &eleve);
    AddReportItem(arbre, nullptr, eleve.GetNomPrenom(), valeurs);
    return d;
}

std::function<Currency(TEleve &)> &SoldeRepasDocumentsInscription()
{
    static std::function<Currency(TEleve &)> solde;
    return solde;
}

TDocumentInscription ConstruitApprovisionnementRepas(QTreeWidget *arbre, TEleve &eleve, TEcole &ecole,
                                                     const TDocUsers &docs, const TValeursEcole &valeurs,
                                                     TDateTime aujourdhui, QStringList &manquants)
{
    TDocumentInscription d;
    d.Modele = QStringLiteral("DocRepasApprovisionement");
    d.Titre = QStringLiteral("DocRepasApprovisionement");
    d.Logo = true;
    const bool fondamental = DocInscriptionFondamental(eleve);
    if (GlobalParams.PRJ_DOCUSE) {
        const int id = fondamental ? kDocUserApprovisionnementFondamental : kDocUserApprovisionnement;
        if (const TDocUser *doc = docs.FindById(id)) {
            d.Rtf << doc->GetContent();
        } else {
            d.Rtf << QByteArray();
            manquants << QStringLiteral("le document utilisateur n° %1").arg(id);
        }
    }
    const QString code = fondamental ? QStringLiteral("APP_REPAS2") : QStringLiteral("APP_REPAS");
    QByteArray texte;
    bool coordonnees = false;
    if (!DocInscriptionLitTexte(code, texte, coordonnees))
        manquants << QStringLiteral("le texte « %1 » des documents").arg(code);
    d.Rtf << texte;

    const tAdresseEleve adresse = eleve.GetAdresse();
    const QString communication = GetCommunicationStructuree(99, eleve.ELEVE_ID);
    const auto &solde = SoldeRepasDocumentsInscription();
    TDocInscriptionChamps c;
    c.Pose(QStringLiteral("Classe"), eleve.Classe ? eleve.Classe->GetLibelle() : QString());
    c.Pose(QStringLiteral("Nom"), eleve.NOM.toUpper());
    c.Pose(QStringLiteral("Prenom"), eleve.PRENOM);
    c.Pose(QStringLiteral("NomResponsable"), adresse.NomDestinataire);
    c.Pose(QStringLiteral("PrenomResponsable"), adresse.PrenomDestinataire);
    c.Pose(QStringLiteral("Adresse"), adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
    c.Pose(QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
    c.Pose(QStringLiteral("Localite"), adresse.LOCALITE);
    c.Pose(QStringLiteral("PaysResponsable"), adresse.CODE_PAYS);
    c.Pose(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    c.Pose(QStringLiteral("Sexe"), eleve.GetInfo().SEXE_TYPE);
    c.Pose(QStringLiteral("DateJour"), FormatDateShort(aujourdhui));
    c.Pose(QStringLiteral("DecouvertAutorise"),
           DocInscriptionTexteReglage(GlobalParams.REPA_LIMIT) + QStringLiteral(" €"));
    c.Pose(QStringLiteral("SeuilAlerte"),
           DocInscriptionTexteReglage(GlobalParams.REPA_ALERT) + QStringLiteral(" €"));
    c.Pose(QStringLiteral("SoldeRepas"), FormatAmount2Dec(solde ? solde(eleve) : eleve.SoldeRepasCache));
    c.Pose(QStringLiteral("CommunicationStructuree"), communication);
    c.Pose(QStringLiteral("CompteBancaireEcole"), GlobalParams.REPA_COMPT);
    c.Pose(QStringLiteral("COORDONNEE"), coordonnees ? QStringLiteral("1") : QStringLiteral("0"));
    c.Pose(QStringLiteral("IsMajeur"), eleve.IsMajeur() ? QStringLiteral("1") : QStringLiteral("0"));
    c.Pose(QStringLiteral("AdresseResponsable"), eleve.GetAdresseComplete());
    c.Pose(QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
    c.Pose(QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
    for (int n = 1; n <= communication.size(); ++n)
        c.Pose(QStringLiteral("myCOMMUNICATION") + QString::number(n), communication.at(n - 1));
    AddReportItem(arbre, nullptr, eleve.GetNomPrenom(), c.Champs());

    d.Variables = VariablesEcoleInscription(valeurs, aujourdhui, false, true);
    d.Variables << VariablesCaracteres(QStringLiteral("CB"), GlobalParams.REPA_COMPT, 16)
                << VariablesCaracteres(QStringLiteral("BIC"), GlobalParams.REPA_BIC, 8)
                << VariablesCaracteres(QStringLiteral("NOM"), GlobalParams.REPA_ECOLE, 26)
                << VariablesCaracteres(QStringLiteral("1ADRESSE"), GlobalParams.REPA_ADRES, 26)
                << VariablesCaracteres(QStringLiteral("2ADRESSE"),
                                       GlobalParams.REPA_CP + QLatin1Char(' ') + GlobalParams.REPA_LOCAL, 26)
                << VariablesCaracteres(QStringLiteral("DATE"), QString(), 6);
    return d;
}

TDocumentInscription ConstruitDocumentOfficiel(QTreeWidget *arbre, int numero, TEleve &eleve,
                                               const TValeursEcole &valeurs, TDateTime aujourdhui)
{
    TDocumentInscription d;
    d.Modele = ModeleDocumentOfficiel(numero);
    d.Titre = QStringLiteral("Fiche signalétique");
    d.Logo = true;
    d.Variables = VariablesEcoleInscription(valeurs, aujourdhui, true, false);

    const tInfoEleve info = eleve.GetInfo();
    const tEtudeEleve etude = eleve.GetEtude();
    const tAdresseEleve a = eleve.GetAdresse();
    const TClasse *classe = eleve.Classe;
    TDocInscriptionChamps c;
    c.Pose(QStringLiteral("REGNATIONAL"), info.NISS);
    c.Pose(QStringLiteral("NOMELEVE"), eleve.NOM.toUpper());
    c.Pose(QStringLiteral("PRENOMELEVE"), eleve.PRENOM);
    c.Pose(QStringLiteral("SEXEELEVE"), info.Sexe == 2   ? QStringLiteral("F")
                                        : info.Sexe == 1 ? QStringLiteral("M")
                                                         : QString());
    c.Pose(QStringLiteral("DATENAIELEVE"), FormatDateShort(eleve.NAISSANCE_DATE));
    c.Pose(QStringLiteral("LIEUNAIELEVE"), info.LIEU_NAISSANCE);
    c.Pose(QStringLiteral("PAYSNAIELEVE"), info.CODE_PAYS_NAIS);
    c.Pose(QStringLiteral("NATIONALITE"), info.CODE_NATIONALITE);
    c.Pose(QStringLiteral("RUE"), a.ADRESSE);
    c.Pose(QStringLiteral("NIM"), a.NUMERO);
    c.Pose(QStringLiteral("CP"), a.CODE_POSTAL);
    c.Pose(QStringLiteral("LOCALITE"), a.LOCALITE);
    c.Pose(QStringLiteral("PAYS"), a.CODE_PAYS);
    c.Pose(QStringLiteral("DATEINSCELEVE"), FormatDateShort(etude.INSCRIPTION_DATE));
    c.Pose(QStringLiteral("ANNEEETUELEVE"), classe ? classe->GetLibelleTypeEnseignement() : QString());
    c.Pose(QStringLiteral("IMPLANTATION"), classe ? classe->CodeImplantation : etude.CODE_IMPLANTATION);
    c.Pose(QStringLiteral("CLASSEELEVE"), classe ? classe->ClasseCode : eleve.CLASSE_CODE);
    c.Pose(QStringLiteral("SOUSCLASSEELEVE"), etude.SOUS_CLASSE);
    c.Pose(QStringLiteral("IEELEVE"), etude.CODE_INTEXT);
    c.Pose(QStringLiteral("ANNEEETUDE"),
           classe ? AnneeEtudeDocument(classe->Niveau, classe->GetLibelleType()) : QString());
    if (const std::unique_ptr<TEcoleDetail> precedente = eleve.GetEcolePrecedente())
        c.PoseSiNonVide(QStringLiteral("ANCIENETABELEVE"), precedente->NOM);
    c.Pose(QStringLiteral("GRILLEHORAIRE"), eleve.GRILLE_CODE);
    c.Pose(QStringLiteral("OPTION"), eleve.GetLibelleOfficielGrille());
    c.Pose(QStringLiteral("COURSPHILO"), etude.CODE_RELIGION);
    c.Pose(QStringLiteral("OBSLM1"), etude.CODE_LANGUE);
    c.Pose(QStringLiteral("OBSLM2"), etude.CODE_LANGUE_2);
    c.Pose(QStringLiteral("OBSLM3"), etude.CODE_LANGUE_3);
    const QString codeClasse = classe ? classe->ClasseCode : eleve.CLASSE_CODE;
    c.Pose(QStringLiteral("CEFA"),
           codeClasse.startsWith(QLatin1Char('R')) ? QStringLiteral("O") : QStringLiteral("N"));

    c.Pose(QStringLiteral("RESP1NOM"), a.NomDestinataire);
    c.Pose(QStringLiteral("RESP1PRENOM"), a.PrenomDestinataire);
    c.Pose(QStringLiteral("RESP1ADRESSE"), a.ADRESSE);
    c.Pose(QStringLiteral("RESP1NUM"), a.NUMERO);
    c.Pose(QStringLiteral("RESP1BOITE"), a.NUM_BOITE);
    c.Pose(QStringLiteral("RESP1PAYS"), a.CODE_PAYS);
    c.Pose(QStringLiteral("RESP1CP"), a.CODE_POSTAL);
    c.Pose(QStringLiteral("RESP1LOCALITE"), a.LOCALITE);
    c.Pose(QStringLiteral("RESP1MAIL"),
           MailResponsable1(GlobalParams.SIEL_MAIL, a.MAIL, eleve.LoadMailInfoEleve()));
    c.PoseSiNonVide(QStringLiteral("RESP1TEL"), a.TEL_DOMICILE);
    if (!a.TEL_BUREAU.isEmpty())
        c.Pose(QStringLiteral("RESP1TEL2"), QStringLiteral("  ") + a.TEL_BUREAU);
    c.Pose(QStringLiteral("RESP1TYPE"), a.QUALITE_RESP);
    c.Pose(QStringLiteral("RESP1CIVILITE"), DocInscriptionCivilite(a.RESPONSABLE1_CIVILITE));

    c.Pose(QStringLiteral("RESP2NOM"), a.RESPONSABLE2_NOM);
    c.Pose(QStringLiteral("RESP2PRENOM"), a.RESPONSABLE2_PRENOM);
    c.Pose(QStringLiteral("RESP2ADRESSE"), a.RESPONSABLE2_ADRESSE);
    c.Pose(QStringLiteral("RESP2NUM"), a.RESPONSABLE2_NUMERO);
    c.Pose(QStringLiteral("RESP2BOITE"), a.RESPONSABLE2_NUM_BOITE);
    c.Pose(QStringLiteral("RESP2CP"), a.RESPONSABLE2_CODE_POSTAL);
    c.Pose(QStringLiteral("RESP2LOCALITE"), a.RESPONSABLE2_LOCALITE);
    c.Pose(QStringLiteral("RESP2MAIL"), a.RESPONSABLE2_MAIL);
    c.Pose(QStringLiteral("RESP2TYPE"), a.RESPONSABLE2_QUALITE);
    c.Pose(QStringLiteral("RESP2PAYS"), CountryNameOfCode(a.RESPONSABLE2_CODE_PAYS));
    c.PoseSiNonVide(QStringLiteral("RESP2TEL"), a.RESPONSABLE2_TELEPHONE1);
    c.PoseSiNonVide(QStringLiteral("RESP2TEL2"), a.RESPONSABLE2_TELEPHONE2);
    c.Pose(QStringLiteral("IsMajeur"), eleve.IsMajeur() ? QStringLiteral("1") : QStringLiteral("0"));

    TDroitImageEleve droits(eleve.ELEVE_ID);
    const TDroitImageDetail *r = droits.Count() > 0 ? droits.GetItem(0) : nullptr;
    const auto droit = [r](int TDroitImageDetail::*champ) {
        return r ? ValeurDroitImage(r->*champ) : QString();
    };
    c.Pose(QStringLiteral("PhotoIndividuel"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_INDIVIDUELLE));
    c.Pose(QStringLiteral("PhotoGroupe"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_GROUPE));
    c.Pose(QStringLiteral("Internet"), droit(&TDroitImageDetail::FLG_PUBLICATION_PHOTO_INTERNET));
    c.Pose(QStringLiteral("Papier"), droit(&TDroitImageDetail::FLG_PUBLICATION_PHOTO_PAPIER));
    c.Pose(QStringLiteral("Po"), droit(&TDroitImageDetail::FLG_USAGE_PO));
    c.Pose(QStringLiteral("Presse"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_PRESSE));
    c.Pose(QStringLiteral("SiteInternet"), GlobalParams.SITE_WEB);
    c.Pose(QStringLiteral("PageFacebook"), GlobalParams.FACEBOOK);
    for (const QString &vide : DocInscriptionChampsVides())
        c.Pose(vide, QString());

    AddReportItem(arbre, nullptr, classe ? classe->GetLibelle() : QString(), c.Champs());
    return d;
}

TLotDocumentsInscription::~TLotDocumentsInscription()
{
    for (const TDocumentConstruit &d : Documents)
        delete d.Arbre;
}

QTreeWidget *TLotDocumentsInscription::NouvelArbre()
{
    return new QTreeWidget;
}

void ConstruitLotInscription(TLotDocumentsInscription &lot, TEleve &eleve, TEcole &ecole,
                             const TChoixDocumentsPreInscription &choix, TDateTime aujourdhui)
{
    const TValeursEcole valeurs = LitValeursEcole();
    TDocUsers docs;
    const auto ajoute = [&lot](QTreeWidget *arbre, TDocumentInscription document) {
        lot.Documents << TDocumentConstruit{std::move(document), arbre};
    };
    for (int id : choix.DocumentsUser) {
        const TDocUser *doc = docs.FindById(id);
        if (!doc) {
            lot.Manquants << QStringLiteral("le document utilisateur n° %1").arg(id);
            continue;
        }
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitDocumentUserInscription(arbre, doc->GetContent(), eleve, valeurs, aujourdhui));
    }
    if (choix.ApprovisionnementRepas) {
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitApprovisionnementRepas(arbre, eleve, ecole, docs, valeurs, aujourdhui,
                                                      lot.Manquants));
    }
    QList<int> officiels;
    if (choix.FicheSignaletique) {
        if (GlobalParams.FASE.trimmed() == kFaseFicheUnePage)
            officiels << kFicheSignaletiqueIRF;
        else
            officiels << kFicheSignaletiquePage1 << kFicheSignaletiquePage2;
    }
    if (choix.ChoixLangue)
        officiels << kChoixLangue;
    if (choix.DroitImage)
        officiels << kDroitImageDoc1 << kDroitImage << kDroitImageDoc2A << kDroitImageDoc2B
                  << kDroitImageDoc2C << kDroitImageDoc2D;
    for (int numero : officiels) {
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitDocumentOfficiel(arbre, numero, eleve, valeurs, aujourdhui));
    }
}

QString MessageDocumentsManquants(const QStringList &manquants)
{
    return QStringLiteral("Les documents suivants sont introuvables et n'ont pas été imprimés :\n- ") +
           manquants.join(QStringLiteral("\n- "));
}

namespace {

// The bundle's preview opens even when nothing was asked: an empty one.
class TCompositeInscription : public TCompositeReport
{
public:
    using TCompositeReport::TCompositeReport;
    bool Prepare() override
    {
        if (!Reports().isEmpty())
            return TCompositeReport::Prepare();
        SetPages({});
        return true;
    }
};

} // namespace

bool ImprimeDocumentsInscription(TEleve &eleve, TEcole &ecole, const TChoixDocumentsPreInscription &choix)
{
    TLotDocumentsInscription lot;
    try {
        ConstruitLotInscription(lot, eleve, ecole, choix, Clock::Today());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    if (!lot.Manquants.isEmpty())
        ShowWarning(MessageDocumentsManquants(lot.Manquants));
    std::vector<std::unique_ptr<TRapport>> rapports;
    TCompositeInscription composite(kTitreDocumentsInscription);
    int numero = 0;
    for (const TDocumentConstruit &d : lot.Documents) {
        auto rapport = TRapport::CreateNumbered(
            d.Document.Titre, ModeleDocumentInscription(d.Document.Modele, int(d.Document.Rtf.size())),
            d.Arbre, ++numero);
        rapport->SetVariables(d.Document.Variables);
        if (d.Document.Logo)
            rapport->SetPicture(GlobalParams.Logo);
        for (const QByteArray &rtf : d.Document.Rtf)
            rapport->AddRtfStream(rtf);
        composite.Add(&rapport->Report());
        rapports.push_back(std::move(rapport));
    }
    return composite.ShowReport();
}

bool ImprimeCarteInscription(QWidget *parent, TEleve &eleve, TEcole &ecole)
{
    TFrmChoixImprimanteCarte choix(parent);
    if (ShowModal(choix) != QDialog::Accepted)
        return false;
    const bool fondamental = DocInscriptionFondamental(eleve);
    QImage fond;
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    QWidget hote;
    TCarte carte(&hote, 1, 1, QImage(), fond, fondamental);
    if (!carte.IsValid)
        return false;
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = FrmApercu();
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(parent);
        apercu = propre.get();
    }
    const TCardLogEntries imprimees = carte.PrintCards(
        apercu->PagePrinter(), {QString::number(eleve.ELEVE_ID)}, ecole, true, GlobalParams.COL_SORTIE);
    RegisterCardLogs(*apercu, imprimees);
    ShowModal(*apercu);
    return true;
}

QByteArray ModeleDocumentInscription(const QString &nomModele, int textes)
{
    // A plain layout per document: the letterhead, the rich texts and the
    // main values; the school fits its own layout in the report designer.
    auto memo = [](const QString &nom, const QString &texte, double y, double hauteur = 16) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("memo")},
                           {QStringLiteral("name"), nom},
                           {QStringLiteral("x"), 0},
                           {QStringLiteral("y"), y},
                           {QStringLiteral("width"), 520},
                           {QStringLiteral("height"), hauteur},
                           {QStringLiteral("text"), texte}};
    };
    auto rtf = [](int index, double y) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("richText")},
                           {QStringLiteral("name"), QStringLiteral("MyRTF%1").arg(index)},
                           {QStringLiteral("x"), 0},
                           {QStringLiteral("y"), y},
                           {QStringLiteral("width"), 520},
                           {QStringLiteral("height"), 120},
                           {QStringLiteral("stretch"), true}};
    };
    const QJsonObject logo{{QStringLiteral("type"), QStringLiteral("picture")},
                           {QStringLiteral("name"), QStringLiteral("MyLogo")},
                           {QStringLiteral("x"), 440},
                           {QStringLiteral("y"), 0},
                           {QStringLiteral("width"), 80},
                           {QStringLiteral("height"), 60}};
    QJsonArray entete{logo, memo(QStringLiteral("Ecole"), QStringLiteral("[NomEcole]"), 0),
                      memo(QStringLiteral("AdresseEcole"), QStringLiteral("[AdresseEcole]"), 16),
                      memo(QStringLiteral("LocaliteEcole"), QStringLiteral("[CPEcole] [LocaliteEcole]"), 32),
                      memo(QStringLiteral("TelEcole"), QStringLiteral("[TelephoneEcole]  [DateJour]"), 48)};
    QJsonArray corps;
    if (nomModele == QLatin1String("DocEntete")) {
        for (int i = 0; i < textes; ++i)
            corps << rtf(i, 130 * i);
    } else if (nomModele == QLatin1String("DocRepasApprovisionement")) {
        corps << memo(QStringLiteral("Destinataire"), QStringLiteral("[NomResponsable] [PrenomResponsable]"),
                      0)
              << memo(QStringLiteral("Adresse"), QStringLiteral("[AdresseResponsable]"), 16)
              << memo(QStringLiteral("Localite"), QStringLiteral("[CPResponsable] [LocaliteResponsable]"), 32)
              << memo(QStringLiteral("Virement"),
                      QStringLiteral(
                          "[CB1][CB2][CB3][CB4][CB5][CB6][CB7][CB8][CB9][CB10][CB11][CB12][CB13][CB14]"
                          "[CB15][CB16] [BIC1][BIC2][BIC3][BIC4][BIC5][BIC6][BIC7][BIC8]"),
                      310)
              << memo(QStringLiteral("Communication"), QStringLiteral("[CommunicationStructuree]"), 326);
        // The supply texts above the form: the user document (when used), then the letter's text.
        for (int i = 0; i < textes; ++i)
            corps << rtf(i, 56 + 124 * i);
    } else if (nomModele == QLatin1String("ChoixLangue")) {
        corps << memo(QStringLiteral("Titre"), QStringLiteral("1 COURS DE LANGUES MODERNES"), 0)
              << memo(QStringLiteral("Eleve"), QStringLiteral("[NOMELEVE] [PRENOMELEVE] [CLASSEELEVE]"), 20)
              << memo(QStringLiteral("Langues"), QStringLiteral("[OBSLM1] [OBSLM2] [OBSLM3]"), 36);
    } else if (nomModele == QLatin1String("DroitImage")) {
        corps << memo(QStringLiteral("Eleve"), QStringLiteral("[NOMELEVE] [PRENOMELEVE] [CLASSEELEVE]"), 0)
              << memo(QStringLiteral("Droits"),
                      QStringLiteral("[PhotoIndividuel] [PhotoGroupe] [Internet] [Papier] [Po] [Presse]"),
                      20);
    } else if (nomModele == QLatin1String("FicheSignaletiqueIRF")) {
        corps << memo(QStringLiteral("Titre"), QStringLiteral("BULLETIN D'INSCRIPTION"), 0)
              << memo(QStringLiteral("Eleve"), QStringLiteral("[NOMELEVE] [PRENOMELEVE] [DATENAIELEVE]"), 20);
    } else if (nomModele.startsWith(QLatin1String("DroitImageDoc"))) {
        corps << memo(QStringLiteral("Eleve"), QStringLiteral("[NOMELEVE] [PRENOMELEVE]"), 0)
              << memo(QStringLiteral("Contact"),
                      QStringLiteral("[NomEcole] [MailEcole] [SiteInternet] [PageFacebook]"), 20);
    } else {
        corps << memo(QStringLiteral("Eleve"),
                      QStringLiteral("[NOMELEVE] [PRENOMELEVE] [DATENAIELEVE] [CLASSEELEVE]"), 0)
              << memo(QStringLiteral("Resp1"),
                      QStringLiteral("[RESP1NOM] [RESP1PRENOM] [RESP1ADRESSE] [RESP1NUM]"), 20)
              << memo(QStringLiteral("Resp2"), QStringLiteral("[RESP2NOM] [RESP2PRENOM] [RESP2PAYS]"), 36);
    }
    const QJsonArray bandes{QJsonObject{{QStringLiteral("type"), QStringLiteral("pageHeader")},
                                        {QStringLiteral("name"), QStringLiteral("Entete")},
                                        {QStringLiteral("height"), 70},
                                        {QStringLiteral("views"), entete}},
                            QJsonObject{{QStringLiteral("type"), QStringLiteral("masterData")},
                                        {QStringLiteral("name"), QStringLiteral("MasterData1")},
                                        {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                                        {QStringLiteral("height"), 360},
                                        {QStringLiteral("views"), corps}}};
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("orientation"), QStringLiteral("portrait")},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), bandes}};
    return QJsonDocument(
               QJsonObject{{QStringLiteral("name"), nomModele}, {QStringLiteral("pages"), QJsonArray{page}}})
        .toJson(QJsonDocument::Compact);
}

bool ApercuCarteInscription(QWidget *panneau, const TDonneesInscription &donnees, TEtatPreInscription &etat)
{
    // A pupil not yet stored has no card values: the page keeps its text.
    TEleve *eleve = etat.Eleve;
    if (!panneau || !eleve)
        return false;
    // One card at a time.
    delete panneau->findChild<QFrame *>(QStringLiteral("panCarte"), Qt::FindDirectChildrenOnly);
    QImage photo = donnees.Eleve.PhotoCarte;
    if (photo.isNull())
        eleve->GetPhoto(photo);
    const bool fondamental = eleve->IsClasseFondamentale();
    QImage fond;
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    auto *hote = new QFrame(panneau);
    hote->setObjectName(QStringLiteral("panCarte"));
    TCarte carte(hote, 0, 0, photo, fond, fondamental);
    if (!carte.IsValid) {
        delete hote;
        return false;
    }
    hote->setGeometry(0, 0, carte.CardWidth * 3, carte.CardHeight * 3);
    const TCardSettings reglages = ReadCardSettings(*DataModule1->DBItm);
    carte.ShowBorder(reglages.formatCarte != 1);
    carte.ShowStudent(*eleve, reglages.couleurSortie);
    hote->show();
    return true;
}

void InstallDocumentsInscription()
{
    TPagePreInscriptionCarte::SetApercuCarte(&ApercuCarteInscription);
    TFrmAssistantPreInscription::SetImpression([](TFrmAssistantPreInscription &wizard, int eleveId) {
        TEcole *ecole = wizard.Etat().EcoleTravail;
        TEleve *eleve = ecole ? ecole->GetEleveById(eleveId) : nullptr;
        if (!eleve)
            return;
        ImprimeDocumentsInscription(*eleve, *ecole, ChoixDocumentsPreInscription(wizard));
        if (wizard.Donnees().ImprimerCarte)
            ImprimeCarteInscription(&wizard, *eleve, *ecole);
    });
}
