// Handle checks and the error policy of a call.
#include "api/pdf_api.h"

#include "graphics/pdf_gstate.h"
#include "graphics/pdf_path.h"

#include "color/pdf_color.h"
#include "font/pdf_font.h"
#include "image/pdf_image.h"
#include "image/pdf_template.h"
#include "interactive/pdf_interactive.h"
#include "layers/pdf_attach.h"
#include "layers/pdf_layer.h"
#include "layers/pdf_media.h"
#include "pdfimport/pdf_wex.h"
#include "table/pdf_table.h"
#include "textflow/pdf_textflow.h"

#include "options/pdc_keyword.h"
#include "options/pdc_optlist.h"

// Codes of the library object's errorpolicy.
enum
{
    errpol_legacy = -1,
    errpol_return = 0,
    errpol_exception = 1,
    errpol_forced = 2
};

int pdf_validate_handle(PDF *p, int handle, int type)
{
    if (handle < 0)
        return 1118;
    switch (type)
    {
    case pdc_stringhandle:
        return p->utilstrlist_index >= 0 && handle < p->utilstring_number ? 0 : 1118;
    case pdc_gstatehandle:
        return pdf_check_extgstate_handle(p, handle) ? 0 : 1118;
    case pdc_colorhandle:
        return pdf_validate_color_handle(p, handle);
    case pdc_patternhandle:
        return pdf_validate_pattern_handle(p, handle);
    case pdc_shadinghandle:
        return pdf_validate_shading_handle(p, handle);
    case pdc_iccprofilehandle:
        return pdf_validate_iccprofile_handle(p, handle);
    case pdc_pathhandle:
        return pdf_path_exists(p, handle) ? 0 : 1118;
    case pdc_fonthandle:
        return pdf_font_is_valid(p, handle) ? 0 : 1118;
    case pdc_imagehandle:
        return pdf_image_is_valid(p, handle, PDF_XOBJ_IMAGE | PDF_XOBJ_FORM | PDF_XOBJ_PSXOBJ)
                   ? 0
                   : 1118;

    case pdc_actionhandle:
        return handle <= pdf_get_max_action_handle(p) ? 0 : 1118;
    case pdc_bookmarkhandle:
    case pdc_graphicshandle:
        return 1118;
    case pdc_assethandle:
        return pdf_is_valid_asset_handle(p, handle) ? 0 : 1118;
    case pdc_folderhandle:
        return handle <= pdf_get_max_folder_handle(p) ? 0 : 1118;
    case pdc_layerhandle:
        return handle < pdf_get_layer_count(p) ? 0 : 1118;
    case pdc_3ddatahandle:
        return handle <= pdf_get_max_3ddata_handle(p) ? 0 : 1118;
    case pdc_3dviewhandle:
        return handle <= pdf_get_max_3dview_handle(p) ? 0 : 1118;
    case pdc_containerhandle:
        return 1118;
    case pdc_tablehandle:
        return pdf_is_valid_table_handle(p, handle) ? 0 : 1118;
    case pdc_templatehandle:
        return pdf_is_template(p, handle) ? 0 : 1118;
    case pdc_documenthandle:
        return pdf_validate_wexdoc(p, handle);
    case pdc_pagehandle:
        return pdf_validate_wexpage(p, handle);
    case pdc_textflowhandle:
        return pdf_is_valid_textflow_handle(p, handle) ? 0 : 1118;

    default:
        return handle == 0 ? 0 : 1118;
    }
}

void pdf_check_handle(PDF *p, int handle, int type)
{
    if (pdf_validate_handle(p, handle, type) == 0)
        return;
    pdc_core *pdc = p->pdc;
    // messages show the number the client used; utility-string slots are never shifted
    int shown = pdc->hastobepos && type != pdc_stringhandle ? handle + 1 : handle;
    pdc_error(pdc, 1118, pdc_errprintf(pdc, "%.256s", pdc_get_handletype(type)),
              pdc_errprintf(pdc, "%d", shown), nullptr, nullptr);
}

int pdf_get_errorpolicy(PDF *p, pdc_option_result *resopts, int dflt)
{
    if (p->errorpolicy == errpol_forced)
        return errpol_exception;
    int policy = p->errorpolicy;
    if (resopts != nullptr)
    {
        int value;
        if (pdc_get_optvalues("errorpolicy", resopts, &value, nullptr))
            policy = value;
    }
    if (policy == errpol_legacy)
        return dflt;
    // a forced policy given for one call applies as exception
    return policy == errpol_return ? errpol_return : errpol_exception;
}
