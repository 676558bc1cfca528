// The ICC profile reader: profile bytes in, header, tag directory, every tag, the legality
// check and the colour range out. Short reads and wrong counts are normal outcomes; only
// crashes, leaks and sanitizer reports are findings.
#include "fuzz_core.h"
#include "color/pdf_icc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Run(
        [&](pdc_core *pdc)
        {
            icmFileMem *volatile fp = nullptr;
            icc *volatile icp = nullptr;
            if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            {
                fp = pdf_new_icmFileMem(pdc, data, size);
                icp = new_icc(pdc);
                if (icc_read(icp, fp, 0) == 0)
                {
                    for (size_t i = 0; i < icp->count; i++)
                    {
                        icc_find_tag(icp, icp->data[i].sig);
                        icmTagObject *obj = icc_read_tag(icp, icp->data[i].sig);
                        if (obj != nullptr)
                            (void)obj->get_size(obj);
                    }
                    (void)icc_get_size(icp);
                    double mn[15], mx[15];
                    icc_get_colorrange(icp->header.colorSpace, mn, mx);
                    if (icp->count > 0)
                        icc_unread_tag(icp, icp->data[0].sig);
                    if (icp->count > 1)
                        icc_delete_tag(icp, icp->data[1].sig);
                    icc_read_all_tags(icp);
                }
                (void)icc_get_err(icp);
            }
            if (pdc_catch_intern(pdc))
            {
                icc_delete(icp);
                pdf_icmFileMem_delete(fp);
                pdc_rethrow(pdc);
            }
            icc_delete(icp);
            pdf_icmFileMem_delete(fp);
        });
    return 0;
}
