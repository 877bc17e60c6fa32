/*
 * Gathers the texts merged into an internship's documents. FillMergeValues resolves the employer,
 * the place, the representative, the tutor and the supervising teacher, then stores each text
 * under its bracketed field name in one list, which it returns. Whoever is missing is replaced by
 * an empty object or an empty text, so the calls that set a field run whatever the data. The date
 * passed in serves to count the employer's trainees and to tell whether the pupil is a minor.
 */
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "documents/WordMerge.h"
#include "internships/Class_Stages.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {
// Plain digits without grouping: 1500 gives "1500" whatever the system's locale.
QString Nombre(int n)
{
    return QString::number(n);
}
} // namespace

// The field names must match those used in the document templates, letter for letter, odd
// spellings included.
QStringList FillMergeValues(TStage &stage, TEleve &eleve, const TEmployeurs &employeurs, TDateTime aujourdhui)
{
    // Built again for each document: nothing of another internship stays.
    QStringList valeurs;
    // Takes the list by reference, so the calls below fill the list that is returned.
    auto set = [&valeurs](const char *nom, const QString &valeur) {
        SetFieldValue(valeurs, QString::fromLatin1(nom), valeur);
    };

    // The employer attached to the internship wins over the lookup by number; when neither gives
    // one, the pointer stays null and `e` falls back on the empty employer.
    TEmployeur *employeur = stage.Employeur ? stage.Employeur : employeurs.FindById(stage.EMPLOYEUR_ID);
    // Stands in for a missing employer and for a missing place. References are bound to it, so it
    // must live until the end of the function.
    const TEmployeur vide;
    const TEmployeur &e = employeur ? *employeur : vide;
    const TResponsableEmployeur aucun;
    const TResponsableEmployeur &representant = stage.Representant ? *stage.Representant : aucun;
    const TResponsableEmployeur &tuteur = stage.Tuteur ? *stage.Tuteur : aucun;

    // Stays blank without a teacher number, without a school attached to the pupil, or when the
    // school does not know the number.
    QString maitre;
    if (stage.PROF_ID > 0 && eleve.Ecole)
        if (const TProfesseur *p = eleve.Ecole->GetProfesseurs()->FindById(stage.PROF_ID))
            maitre = p->NOM + QLatin1Char(' ') + p->PRENOM;

    set("[StageDateDebut]", FormatDateShort(stage.DATE_DEBUT));
    set("[StageDateFin]", FormatDateShort(stage.DATE_FIN));
    set("[StageDuree]", Nombre(stage.DUREE));
    set("[StagePerEssai]", Nombre(stage.PERIODE_ESSAI_M));
    set("[StageIndemnit]", FloatToStr(stage.SALAIRE_MENSUEL));
    set("[StageIndemnitDt]", FormatDateShort(stage.PREMIER_PAIEMENT));
    set("[DateRupture]", stage.GetDateRuptureTexte());
    set("[StageNbrHeureEntreprise]", Nombre(stage.NB_HEURE_ENTREPRISE));
    set("[StageDureeHebdoFormation]", Nombre(stage.NB_HEURE_FORMATION));
    set("[MaitreStage]", maitre);
    set("[SecteurActiviteEleveEntreprise]", stage.Secteur ? stage.Secteur->LIBELLE : QString());

    set("[NomEntreprise]", e.NOM);
    set("[RaisonSocEntreprise]", e.RAISON_SOCIALE);
    // No lone comma when the number is missing.
    set("[AdresseEntreprise]",
        e.NUMERO.trimmed().isEmpty() ? e.RUE : e.RUE + QStringLiteral(", ") + e.NUMERO);
    set("[CPEntreprise]", e.CODE_POSTAL);
    set("[LocaliteEntreprise]", e.LOCALITE);
    set("[TelEntreprise]", e.TELEPHONE);
    set("[FaxEntreprise]", e.FAX);
    set("[GsmEntreprise]", e.GSM);
    set("[MailEntreprise]", e.MAIL);
    set("[TVAEntreprise]", e.TVA);
    set("[NumONSSEntreprise]", e.ONSS);
    set("[ComParitEntreprise]", e.COMMISION_PARIT);
    set("[CompteBanqEntreprise]", e.COMPTE_BANCAIRE);
    set("[NumCodeNaceEntreprise]", e.CODE_NACE);
    set("[NumUniteEntreprise]", e.NUM_UNIT_ENTREPRISE);
    set("[NbSalarieEntreprise]", Nombre(e.NOMBRE_SALARIE));
    set("[NbStagiaireEntreprise]", employeur ? Nombre(employeur->GetNbStagiaires(aujourdhui)) : QString());
    set("[AssuranceEntreprise]", e.NOM_ASSURANCE);
    set("[NumPoliceEntreprise]", e.NUM_POLICE);
    // The first sector of the employer's own list, unlike the pupil's sector above, which comes
    // from the internship. An employer without sectors leaves the field blank.
    QString secteurEntreprise;
    if (employeur && employeur->GetSecteurs()->Count() > 0)
        secteurEntreprise = employeur->GetSecteurs()->GetItem(0)->Secteur->LIBELLE;
    set("[SecteurActiviteEntreprise]", secteurEntreprise);
    set("[RepresentantEntreprise]", representant.NOM);
    set("[RepresentantFonctEntreprise]", representant.FONCTION);
    set("[TuteurEntreprise]", tuteur.NOM);
    set("[TuteurFonctEntreprise]", tuteur.FONCTION);
    set("[TuteurMailEntreprise]", tuteur.MAIL);
    set("[TuteurGSMEntreprise]", tuteur.GSM);
    set("[TuteurTelEntreprise]", tuteur.TELEPHONE);

    // Without a place number, or with one that is not found, the place fields are blank: the
    // employer's address is not put in their stead.
    const TEmployeur *trouve = stage.LIEU_ID > 0 ? employeurs.FindById(stage.LIEU_ID) : nullptr;
    const TEmployeur &lieu = trouve ? *trouve : vide;
    set("[NomLieuStage]", lieu.NOM);
    set("[RueLieuStage]", lieu.RUE);
    set("[NumeroLieuStage]", lieu.NUMERO);
    set("[BoiteLieuStage]", lieu.BOITE);
    set("[CodePostalLieuStage]", lieu.CODE_POSTAL);
    set("[LocaliteLieuStage]", lieu.LOCALITE);
    set("[PaysLieuStage]", lieu.PAYS);
    set("[MailLieuStage]", lieu.MAIL);
    set("[TelepehoneLieuStage]", lieu.TELEPHONE);
    set("[GsmLieuStage]", lieu.GSM);
    set("[FaxLieuStage]", lieu.FAX);

    set("[MailEleve]", eleve.GetMailEleve());
    set("[CompteEleve]", eleve.LoadCompteBancaire());
    set("[NivCompEleve]", eleve.LoadLevelCompetence());
    // Both stay blank for an adult, but are still set.
    QString gsmParent, representation;
    // The age is judged on the date passed in, not on the internship's start.
    if (!IsAdult(eleve.NAISSANCE_DATE, aujourdhui)) {
        const tAdresseEleve adresse = eleve.GetAdresse();
        gsmParent = adresse.TEL_GSM;
        // An "F" or "f" at the start gives the feminine form; anything else, an empty type
        // included, gives the masculine.
        const bool fille = eleve.GetInfo().SEXE_TYPE.startsWith(QLatin1Char('F'), Qt::CaseInsensitive);
        representation =
            (fille ? QStringLiteral("Représentée") : QStringLiteral("Représenté")) +
            QStringLiteral(" par ses parents ou la personne investie de l'autorité parentale : ") +
            adresse.NOM_RESP + QLatin1Char(' ') + adresse.PRENOM_RESP;
    }
    set("[GSMParent]", gsmParent);
    set("[RepresentationEleveMineur]", representation);
    const TEleve::TAccompagnateur accompagnateur = eleve.GetAccompagnateur();
    set("[PrenomAccompagnateur]", accompagnateur.PRENOM);
    set("[NomAccompagnateur]", accompagnateur.NOM);
    set("[TelAccompagnateur]", accompagnateur.TELEPHONE);
    set("[MailAccompagnateur]", accompagnateur.MAIL);
    return valeurs;
}
